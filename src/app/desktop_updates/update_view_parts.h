#pragma once

#include "app/desktop_updates/update_view_content.h"
#include "design/pbx_icon.h"

#include <functional>

class QHBoxLayout;
class QWidget;

namespace halvestra {

class PbxButton;
class ProviderContainer;

// The glyphs of the update views; the failure glyph is the same on the rail and in the dialog.
namespace update_glyphs {
inline constexpr char32_t rail = lucide::arrowDown;
inline constexpr char32_t dialog = lucide::refreshCw;
inline constexpr char32_t failure = lucide::triangleAlert;
} // namespace update_glyphs

// Runs a button's action of the view: on the controller, closing the view's dialog, or opening
// the update dialog over the view's window.
void runUpdateAction(UpdateAction action, QWidget *view, ProviderContainer &container,
                     const std::function<void()> &close = {});

// One of the views' small buttons, outlined or filled, running its action for the view.
PbxButton *makeUpdateButton(const UpdateButton &button, QWidget *view, ProviderContainer &container,
                            std::function<void()> close = {});
// The buttons in a row aligned to the right, 8 px apart; returns the first.
PbxButton *addUpdateButtons(QHBoxLayout *row, const QList<UpdateButton> &buttons, QWidget *view,
                            ProviderContainer &container, std::function<void()> close = {});

} // namespace halvestra
