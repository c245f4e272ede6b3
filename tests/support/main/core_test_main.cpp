#include "support/main/isolated_home.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// The main of test binaries whose layer has no widgets.
int main(int argc, char **argv)
{
    return runIsolatedTests<QCoreApplication>(argc, argv);
}
