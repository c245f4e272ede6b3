#pragma once

#include "design/pbx_text_field.h"

#include <functional>

namespace halvestra {

// The search input: every edit reports the whole text; no clear or submit action of its own.
class PbxSearchField : public PbxTextField
{
    Q_OBJECT
public:
    PbxSearchField(const QString &hint, std::function<void(const QString &)> onChanged,
                   bool autofocus = false, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_autofocus;
};

} // namespace halvestra
