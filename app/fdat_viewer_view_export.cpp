// The report view's export commands: the shapefiles, the XML and the PDF of
// the report, with their save dialogs or to the document's default names.

#include "app/fdat_viewer_view.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

#include "app/dialogs/dialog_texts.h"
#include "app/fdat_viewer_doc.h"
#include "app/fdat_viewer_mdi.h"
#include "app/pdf_report.h"
#include "core/program_services.h"
#include "core/string_ids.h"
#include "core/string_table.h"

namespace {

// Paths pass between the document's std::string and Qt in the locale's 8-bit encoding. Both
// directions must use the same encoding, or a path picked in a dialog would name another file on
// disk.
QString ToQt(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string FromQt(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Without a frame there is no status bar and the text is dropped; otherwise it stays for 5
// seconds.
void Status(CFdatViewerMDI* frame, const QString& text) {
  if (frame) frame->statusBar()->showMessage(text, 5000);
}

// Asks before an export replaces files that exist; true when it may go on.
bool MayReplace(QWidget* parent, const QStringList& existing) {
  // Nothing to replace counts as consent, so callers can pass their list without checking it
  // first.
  if (existing.isEmpty()) return true;
  // At most eight names keep the box small: with 8 files all are listed, with 9 the first eight
  // and a line of dots.
  QString list = existing.mid(0, 8).join(QLatin1Char('\n'));
  if (existing.size() > 8) list += QStringLiteral("\n...");
  // No is the default button, so pressing Enter by reflex keeps the files.
  return QMessageBox::question(parent, fdat_dialogs::StringText(IDS_REPLACE_FILES),
                               fdat_dialogs::StringText(IDS_REPLACE_QUESTION, {list}),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// The files a shapefile export to `path` writes over: every layer set named
// after the path's base name.
QStringList ExistingShapeFiles(const QString& path) {
  const QFileInfo info(path);
  const QDir dir = info.absoluteDir();
  // Only the last extension goes: "field.2.shp" gives "field.2", and the patterns below then look
  // for "field.2*.shp" and its companions.
  const QString base = info.completeBaseName();
  QStringList found;
  for (const QString& name :
       dir.entryList({base + "*.shp", base + "*.shx", base + "*.dbf", base + "*.prj", base + "*.cpg"}, QDir::Files))
    found << dir.filePath(name);
  return found;
}

// A save dialog; empty when cancelled. The caller asks before replacing.
QString AskSavePath(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                    const QString& proposed) {
  QFileDialog dialog(parent, title, proposed, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(suffix);
  // Qt's own question would cover just the one name typed, while a shapefile export can replace
  // many files. Callers therefore have to pass the result through MayReplace before writing.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

// Runs an export with the busy hand and the wait cursor, then hands its result back. The return
// type is deduced, so this definition has to stand above the functions that call it.
template <typename Export>
auto CFdatViewerView::RunBusy(Export&& run) {
  const HandState before = hand_;
  hand_ = kHandBusy;
  UpdateCursor();
  // Qt stacks override cursors: this call needs exactly one matching restore.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto result = run();
  QApplication::restoreOverrideCursor();
  // Only a ready hand comes back as it was; whatever other state it had before the export ends as
  // kHandOff.
  hand_ = before == kHandReady ? kHandReady : kHandOff;
  UpdateCursor();
  return result;
}

// RunBusy has finished before ShowExportStatus sees the result, so the wait cursor is already gone
// by then. A status of 0 means success.
bool CFdatViewerView::ExportShapeTo(const std::string& path) {
  const bool ok = ShowExportStatus(RunBusy([&] { return document_->ExportShapeFiles(path); })) == 0;
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_SHAPE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_SHAPE_NOT_WRITTEN));
  return ok;
}

bool CFdatViewerView::ExportXmlTo(const std::string& path) {
  const bool ok = ShowExportStatus(RunBusy([&] { return document_->ExportXML(path); })) == 0;
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_FILE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_XML_NOT_WRITTEN));
  return ok;
}

// WriteReportPdf gives a plain bool, so ShowExportStatus has no part here. The deferred message is
// shown after the busy state ends, whether or not the PDF was written.
bool CFdatViewerView::ExportPdfTo(const std::string& path) {
  const bool ok = RunBusy([&] { return WriteReportPdf(*document_, path); });
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_FILE_WRITTEN, {ToQt(path)}) : fdat_dialogs::StringText(IDS_PDF_NOT_WRITTEN));
  ShowDeferredMessage();
  return ok;
}


void CFdatViewerView::ExportShapeWithDialog() {
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_SHAPE_CAPTION), fdat_dialogs::StringText(IDS_FILTER_SHAPE),
                                   QStringLiteral("shp"), ToQt(document_->GetShapeFileName()));
  // The order matters: a cancelled dialog gives an empty path, which must stop here before the
  // folder is searched or a question asked.
  if (path.isEmpty() || !MayReplace(this, ExistingShapeFiles(path))) return;
  ExportShapeTo(FromQt(path));
}

void CFdatViewerView::ExportXmlWithDialog() {
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_XML_CAPTION), fdat_dialogs::StringText(IDS_FILTER_XML),
                                   QStringLiteral("xml"), ToQt(document_->GetXMLFileName()));
  if (path.isEmpty() || !MayReplace(this, QFileInfo::exists(path) ? QStringList{path} : QStringList{})) return;
  ExportXmlTo(FromQt(path));
}

// For GeoJSON `output` is a folder; for the other formats it is the file to write.
bool CFdatViewerView::ExportGisTo(TALVO::REPORT::GisFormat format, const std::string& output) {
  const bool ok = ShowExportStatus(RunBusy([&] { return document_->ExportGis(format, output); })) == 0;
  Status(frame_, ok ? fdat_dialogs::StringText(IDS_FILE_WRITTEN, {ToQt(output)})
                    : fdat_dialogs::StringText(IDS_GIS_NOT_WRITTEN_STATUS));
  return ok;
}

void CFdatViewerView::ExportGisWithDialog(TALVO::REPORT::GisFormat format) {
  using TALVO::REPORT::GisFormat;
  QString proposed = ToQt(document_->GetXMLFileName());
  // "job.xml" becomes "job", ready for the new extension. The test is case-sensitive, and a name
  // without that ending stays whole.
  if (proposed.endsWith(QLatin1String(".xml"))) proposed.chop(4);
  if (format == GisFormat::kGeoJson) {
    // A folder: the layers' files go into it, one a layer.
    const QString folder = QFileDialog::getExistingDirectory(
        this, fdat_dialogs::StringText(IDS_EXPORT_GEOJSON_CAPTION), QFileInfo(proposed).absolutePath());
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    QStringList existing;
    // The layers' file names are not known here, so every .geojson file in the folder is listed in
    // the question, even one this export might leave alone.
    for (const QString& name : dir.entryList({QStringLiteral("*.geojson")}, QDir::Files)) existing << dir.filePath(name);
    if (!MayReplace(this, existing)) return;
    ExportGisTo(format, FromQt(folder));
    return;
  }
  // GeoJSON has returned above, so whatever is not KMZ is handled as GeoPackage. A further format
  // would need its own branch before this line.
  const bool kmz = format == GisFormat::kKmz;
  const QString suffix = kmz ? QStringLiteral("kmz") : QStringLiteral("gpkg");
  const QString path = AskSavePath(this, fdat_dialogs::StringText(kmz ? IDS_EXPORT_KMZ_CAPTION : IDS_EXPORT_GEOPACKAGE_CAPTION),
                                   fdat_dialogs::StringText(kmz ? IDS_FILTER_KMZ : IDS_FILTER_GEOPACKAGE), suffix,
                                   proposed + QLatin1Char('.') + suffix);
  if (path.isEmpty() || !MayReplace(this, QFileInfo::exists(path) ? QStringList{path} : QStringList{})) return;
  ExportGisTo(format, FromQt(path));
}

void CFdatViewerView::ExportPdfWithDialog() {
  // The PDF's proposed name is derived from the XML name: "job.xml" is cut to "job" and offered as
  // "job.pdf".
  QString proposed = ToQt(document_->GetXMLFileName());
  if (proposed.endsWith(QLatin1String(".xml"))) proposed.chop(4);
  const QString path = AskSavePath(this, fdat_dialogs::StringText(IDS_EXPORT_PDF_CAPTION), fdat_dialogs::StringText(IDS_FILTER_PDF),
                                   QStringLiteral("pdf"), proposed + QStringLiteral(".pdf"));
  if (path.isEmpty() || !MayReplace(this, QFileInfo::exists(path) ? QStringList{path} : QStringList{})) return;
  ExportPdfTo(FromQt(path));
}
