#pragma once

#include <QScrollArea>

#include <functional>

namespace halvestra {

class Notice;
class PbxButton;

// A failed load in place of its list: the sentence as an error notice and a small outlined
// "Try again" button.
class FailureView : public QScrollArea
{
    Q_OBJECT
public:
    // The parent must already sit below a localisation scope.
    FailureView(const QString &message, std::function<void()> onRetry, QWidget *parent);

    Notice *notice() const { return m_notice; }
    PbxButton *retryButton() const { return m_retry; }

private:
    Notice *m_notice;
    PbxButton *m_retry;
};

} // namespace halvestra
