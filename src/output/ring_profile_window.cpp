#include "output/ring_profile_window.h"

#include <utility>

#include "figure/save_ring_profile.h"

namespace orlenta {

Ring_Profile_Window::Ring_Profile_Window(Ring_Profile_Plot plot, Dialogs& dialogs, QWidget* parent)
    : Ring_Profile_Window(std::make_unique<const Ring_Profile_Plot>(std::move(plot)), dialogs,
                          parent) {}

// The plot lives on the heap, so the base's painter can read it before plot_ holds it.
Ring_Profile_Window::Ring_Profile_Window(std::unique_ptr<const Ring_Profile_Plot> plot,
                                         Dialogs& dialogs, QWidget* parent)
    : Plot_Window(saved_ring_profile(*plot),
                  {"ring_profile_window", "ring_profile_canvas",
                   QStringLiteral("Ring profile ") + QString::fromStdString(plot->title),
                   "ring_profile_save_button", "Save ...", "Save Ring Profile"},
                  dialogs, parent),
      plot_(std::move(plot)) {}

}  // namespace orlenta
