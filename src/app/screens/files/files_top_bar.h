#pragma once

#include <QList>
#include <QWidget>

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The bar over a folder or the trash: a back control while a page lies below this one (a
// desktop pane draws its own), then the given actions at the far end. The parent must already
// sit below a localisation scope.
class FilesTopBar : public QWidget
{
    Q_OBJECT
public:
    FilesTopBar(ProviderContainer &container, int height, const QList<QWidget *> &actions,
                QWidget *parent);

    PbxButton *backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ProviderContainer &m_container;
    PbxButton *m_back;
};

} // namespace halvestra
