#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;
struct ContentTrust;

// Tells that this device sees chat and files only from its pairing moment, and how it gets the
// rest; takes no space unless this device is limited.
class ContentLimitNotice : public QWidget
{
    Q_OBJECT
public:
    explicit ContentLimitNotice(ProviderContainer &container, QWidget *parent = nullptr);

    // The banner shown now, or none.
    QWidget *banner() const { return m_banner; }

private:
    void present(const ContentTrust &trust);

    QWidget *m_banner = nullptr;
};

} // namespace halvestra
