#include "app/fdat_viewer_frame.h"

#include <QAction>
#include <QMenu>

#include "app/fdat_viewer_view.h"

CFdatViewerFrame::CFdatViewerFrame(CFdatViewerView* view, QWidget* parent) : QMdiSubWindow(parent), view_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(view);
  setMinimumSize(200, 150);
  resize(900, 700);
  // The keys of the window menu (control + W and control + F4 for Close)
  // belong to the main window's Window > Close Window, which closes the
  // active window: the same keys in every frame's menu would make each key
  // ambiguous, and then it does nothing. The menu still shows them.
  if (QMenu* menu = systemMenu())
    for (QAction* action : menu->actions())
      if (!action->shortcuts().isEmpty()) action->setShortcutContext(Qt::WidgetShortcut);
}
