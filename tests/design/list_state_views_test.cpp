/*
 * Checks that a failure view presents its sentence as an error, labels its retry button in the
 * host's language and calls back once per click, and that empty-state content sits above centre.
 */
#include "design/empty_state_view.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "l10n/app_localizations.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

TEST(FailureViewTest, SentenceAndRetry)
{
    for (const char *language : {"en", "pl"}) {
        QWidget host;
        setLocalizationScope(&host, lookupAppLocalizations(QString::fromLatin1(language)));
        int retries = 0;
        FailureView view(
            QStringLiteral("Could not read the list."), [&] { ++retries; }, &host);
        EXPECT_TRUE(view.notice()->isError());
        EXPECT_EQ(view.notice()->accessibleName(), "Could not read the list.");
        EXPECT_EQ(view.retryButton()->text(), QString::fromLatin1(language) == "en"
                                                  ? QStringLiteral("Try again")
                                                  : QStringLiteral("Spróbuj ponownie"));
        view.retryButton()->click();
        EXPECT_EQ(retries, 1);
    }
}

TEST(EmptyStateViewTest, SitsALittleAboveTheMiddle)
{
    // Exact centring would leave 400 above; 260 of the 800 free pixels sits higher. Content taller
    // than the view starts at 0, never above it.
    EXPECT_EQ(EmptyStateView::contentTop(1000, 200), 260);
    EXPECT_EQ(EmptyStateView::contentTop(100, 200), 0);
}
