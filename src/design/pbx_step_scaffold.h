#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace halvestra {

class PbxButton;

// The page of one step of a guided flow: a 44-high top bar (back button when the page can go
// back), a scrolling column of tile, intro and body, and bottom actions pinned under it.
class PbxStepScaffold : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QWidget *tile = nullptr;
        QString title;
        QString subtitle;
        int introGap = 24;
        QList<QWidget *> body;
        QList<QWidget *> bottomActions;
        QList<QWidget *> topActions;
        // Set when the page's navigator can go back; runs the back navigation.
        std::function<void()> onBack;
    };
    explicit PbxStepScaffold(Params params, QWidget *parent = nullptr);

    // The system's bottom inset (home indicator); 0 on the desktop.
    void setBottomInset(int inset);
    int bottomActionsBottomPadding() const;
    PbxButton *backButton() const { return m_back; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *bottomBar() const { return m_bottom; }

private:
    PbxButton *m_back = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    int m_bottomInset = 0;
};

} // namespace halvestra
