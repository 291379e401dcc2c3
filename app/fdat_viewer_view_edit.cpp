// The report view's edit command: the job data wizard on the document's
// job data, the corrections saved into the job log, and the history of
// earlier entries.

#include "app/fdat_viewer_view.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QStatusBar>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "core/c_number.h"
#include "core/kfx_error.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"
#include "edit/cancel_dialog.h"
#include "edit/edit_fdat_dialogs.h"
#include "edit/edit_fdat_history.h"
#include "edit/edit_wizard.h"
#include "platform/qt/qt_page_surface.h"
#include "platform/qt/windows1252.h"
#include "platform/windows1252.h"

namespace {

// Why a job log did not take the corrections. A job log that cannot be
// opened for writing says why itself (in the user's language for the common
// reasons); otherwise the save's status gives what the system said.
std::string SaveFailureReason(const std::string& path, const KFX_Status& saved) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) return KFX_LoadString(IDS_EDIT_NOT_WRITABLE);
    if (error == ENOENT || error == ENOTDIR) return KFX_LoadString(IDS_EDIT_NOT_FOUND);
    return KFX_ToWindows1252(QString::fromLocal8Bit(std::strerror(error)));
  }
  ::close(fd);
  const std::string message = saved.Message();
  const std::string lead = path + ": ";
  const std::size_t at = message.find(lead);
  return at != std::string::npos ? message.substr(at + lead.size()) : message;
}

// Saves the corrected job into its job log and opens it again, with the
// saving box up. When the job log does not take them, the document keeps the
// job data it had and the user hears, in the table's words, which file and
// why, instead of the save's own message.
bool SaveCorrections(CFdatViewerView& view, CFdatViewerDoc& document, const JobModel& corrected) {
  const JobModel before = document.GetJobData();
  const std::string path = document.Report()->GetJobLogPath();
  view.viewport()->repaint();
  CSavingChangesDialog box(&view);
  box.ShowCentred();
  document.SetJobData(corrected);
  KFX_Status saved;
  {
    QImage scratch = PageCountImage(view);
    KFX_QtPageSurface surface(&scratch);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed save leaves the job log as it was; the document then keeps
    // the report it shows.
    saved = document.SaveJobAndReload(&surface);
    QApplication::restoreOverrideCursor();
  }
  box.close();
  if (saved.ok()) return true;
  theProgramServices.DebugPrintf("SaveJobRecords: %s", saved.Message().c_str());
  document.GetJobData() = before;
  const std::string text =
      KFX_Format(KFX_LoadString(IDS_EDIT_SAVE_FAILED).c_str(), KFX_ToWindows1252(QString::fromLocal8Bit(path.c_str())).c_str(),
                 SaveFailureReason(path, saved).c_str());
  theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  return false;
}

// Says where a damaged history file was kept, when the history has just
// moved one aside (on loading, at the start of a run or on saving).
void TellDamagedHistory(CFdatViewerMDI* frame, EditFdatHistory& history) {
  const std::string aside = history.TakeDamagedCopyPath();
  if (!aside.empty() && frame)
    frame->statusBar()->showMessage(fdat_dialogs::StringText(IDS_HISTORY_DAMAGED, {QString::fromLocal8Bit(aside.c_str())}),
                                    15000);
}

}  // namespace

EditFdatHistory& CFdatViewerView::History() {
  if (!history_) {
    history_ = std::make_unique<EditFdatHistory>();
    TellDamagedHistory(frame_, *history_);
  }
  return *history_;
}

bool CFdatViewerView::CanEditFdat() const {
  return document_ && document_->Report() && !document_->Report()->GetJobLogPath().empty();
}

bool CFdatViewerView::EditFdat() {
  if (!CanEditFdat()) return false;
  EditFdatHistory& history = History();
  if (!dataPage_) {
    dataPage_ = std::make_unique<CEditFdatDataDialog>(this);
    productsPage_ = std::make_unique<CEditProductsDataDialog>(this);
    ingredientsPage_ = std::make_unique<CEditIngredientsDataDialog>(this);
  }
  // The wizard works on a copy: saving opens the job log again, with a
  // new record.
  JobModel record = document_->GetJobData();
  const JobFacts facts = document_->Report()->GetJobFacts();
  // Done saves while the last page is up: a job log that does not take the
  // corrections leaves the page open with them, for another Done (once the
  // file may be written, say) or Cancel.
  const EditWizardResult result =
      RunEditWizard(record, facts, history, *dataPage_, *productsPage_, *ingredientsPage_,
                    [this](const JobModel& corrected) { return SaveCorrections(*this, *document_, corrected); });
  TellDamagedHistory(frame_, history);
  if (result != EditWizardResult::Completed) {
    // The job log does not hold the corrections: neither does the history.
    history.ReloadHistory();
    return false;
  }
  if (history.IsLoaded() && !history.SaveHistory()) {
    const std::string text =
        KFX_Format(KFX_LoadString(IDS_HISTORY_NOT_SAVED).c_str(), KFX_Utf8ToWindows1252(history.ErrorText()).c_str());
    theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  }
  TellDamagedHistory(frame_, history);
  for (CFdatViewerView* view : ViewsOf(document_.get())) {
    view->InitialUpdate();
    view->viewport()->update();
  }
  if (frame_) frame_->UpdateCommandUi();
  return true;
}

void CFdatViewerView::ResetHistory() {
  CCancelDialog question(this);
  question.SetQuestion(IDS_CONFIRM_RESET_HISTORY);
  if (!question.Ask()) return;
  EditFdatHistory& history = History();
  if (!history.ResetHistory()) {
    const std::string text =
        KFX_Format(KFX_LoadString(IDS_HISTORY_NOT_SAVED).c_str(), KFX_Utf8ToWindows1252(history.ErrorText()).c_str());
    theProgramServices.ShowMessage(text.c_str(), KFX_LoadString(IDS_ERROR).c_str(), KFX_MessageIcon::Warning);
  }
  history.ReloadHistory();
}
