#pragma once
// CFdatViewerFrame: the child frame of one report view inside the main
// window. Its title is the document's name (the job log's file name, or
// "Fdat1" for a new report), with ":n" when a document has more windows.
// The keys its window menu shows are the main window's (Window > Close
// Window).

#include <QMdiSubWindow>

class CFdatViewerView;

class CFdatViewerFrame : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CFdatViewerFrame(CFdatViewerView* view, QWidget* parent = nullptr);
  CFdatViewerView* View() const { return view_; }

 private:
  CFdatViewerView* view_;
};
