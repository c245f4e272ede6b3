#pragma once

#include "design/pbx_choice_views.h"

#include <QWidget>

#include <functional>

namespace halvestra {

// The select field: a caption over a 48-high field showing the chosen option; opens the option
// list anchored to itself and reports only a changed choice.
class PbxSelect : public QWidget
{
    Q_OBJECT
public:
    PbxSelect(const QString &label, QList<PbxOptionView> options, int selectedIndex,
              std::function<void(int)> onChanged, QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    QWidget *field() const { return m_field; }
    QString shownText() const;
    // Opens the option list; true when the call reported a change.
    void open();
    bool isOpen() const { return m_open; }

private:
    QString m_label;
    QList<PbxOptionView> m_options;
    int m_selected;
    std::function<void(int)> m_onChanged;
    QWidget *m_field;
    bool m_open = false;
};

} // namespace halvestra
