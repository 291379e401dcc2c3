/*
 * Puts one view into an MDI child window that deletes itself when closed.
 */
#include "app/fdat_viewer_frame.h"

#include "app/fdat_viewer_view.h"

CFdatViewerFrame::CFdatViewerFrame(CFdatViewerView* view, QWidget* parent) : QMdiSubWindow(parent), view_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  setMinimumSize(200, 150);
  resize(900, 700);
}
