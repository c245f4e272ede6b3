#pragma once

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// Shows nothing. Once after it is inserted (and only while it still exists then) it asks the
// calls-group summaries to load, so the badges and the calls options are known before their
// pages open. Each load reports its failures in its own controller's state.
class CallsSummaryLoader : public QWidget
{
    Q_OBJECT
public:
    CallsSummaryLoader(ProviderContainer &container, QWidget *parent);

private:
    void loadSummaries();

    ProviderContainer &m_container;
};

} // namespace halvestra
