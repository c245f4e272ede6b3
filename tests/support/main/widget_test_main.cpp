#include "support/main/isolated_home.h"

#include <QApplication>

#include <gtest/gtest.h>

// The main of test binaries that show widgets.
int main(int argc, char **argv)
{
    return runIsolatedTests<QApplication>(argc, argv);
}
