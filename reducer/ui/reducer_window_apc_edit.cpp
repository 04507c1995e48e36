// The "APC Edit" page: the creator of field catalogues and a plain-text
// editor with Load, Save As.. and Find.
#include <QApplication>
#include <filesystem>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "reducer/run/apc_creation.h"
#include "common/atomic_file.h"
#include "reducer/ui/apc_find_dialog.h"
#include "reducer/ui/compact_layouts.h"
#include "reducer/ui/import_catalogues_dialog.h"
#include "reducer/ui/reducer_dialogs.h"
#include "reducer/ui/reducer_window.h"
#include "reducer/run/setting_values.h"
#include "reducer/ui/user_numbers.h"

namespace kestrune {

namespace {
// The APC rows line up in columns only in a fixed-pitch font. Font names
// differ between systems, and a family that only stands in for another
// (a Courier substitute without the fixed-pitch flag, say) does not count.
QFont FixedPitchFont() {
  // Each candidate is accepted only when the font Qt actually resolves still has the requested
  // family name (compared case-insensitively) and reports a fixed pitch. QFontInfo describes the
  // font that was really picked, so a silent substitution shows up as a different family name and
  // is skipped.
  for (const char* family : {"Courier New", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    const QFontInfo info(font);
    if (info.family().compare(QLatin1String(family), Qt::CaseInsensitive) == 0 && info.fixedPitch())
      return font;
  }
  // The fallbacks run in order: first the platform's fixed-width system font, then the first
  // installed family that passes the same two checks, and last the system font even when it is not
  // fixed-pitch. The function therefore always returns some font.
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch()) return system;
  const QStringList families = QFontDatabase::families();
  for (const QString& family : families) {
    // Both checks are made because the database flag belongs to the family entry, while QFontInfo
    // tells whether a QFont built from that name really resolves to a fixed-pitch face.
    if (QFontDatabase::isFixedPitch(family) && QFontInfo(QFont(family)).fixedPitch()) return QFont(family);
  }
  return system;
}


// This filter is used by both the Load and the Save As.. dialogs. It names both spellings of the
// extension so that upper-case and lower-case files can be picked.
const char* kApcFilter = "APC (*.APC *.apc)";

// The range is set before the value because QSpinBox clamps to its current range, which is 0 to 99
// by default. With the order reversed, the declination spin's range of -89 to 89 would still work
// for 42, but any negative start value would be clamped to 0.
QSpinBox* MakeSpin(const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

}  // namespace

// The "Creator" group: field name, centre, box size, magnitude limit, and the
// catalogue import.
QGroupBox* ReducerWindow::buildCreatorGroup() {
  // The widgets built here are members that onCreateApcClicked reads later. Columns 0 to 3 hold
  // the name and the centre, and columns 4 and 5 hold the box size, the limit and the two buttons.
  auto* creator = new QGroupBox("Creator");
  creator->setObjectName("GroupBoxCreator");
  auto* grid = CompactGrid(creator);
  fieldNameEdit_ = new QLineEdit;
  fieldNameEdit_->setObjectName("Edit7");
  fieldNameEdit_->setToolTip("Field name");
  fieldNameEdit_->setPlaceholderText("Field name");
  // The default centre is RA 12 h 00 m with a last digit of 0, and Dec +42° 00'. Each spin accepts
  // only whole numbers inside the range given here.
  raHoursSpin_ = MakeSpin("CSpinEdit1", 0, 23, 12);
  raMinutesSpin_ = MakeSpin("CSpinEdit2", 0, 59, 0);
  raTenthsSpin_ = MakeSpin("CSpinEdit3", 0, 9, 0);
  decDegreesSpin_ = MakeSpin("CSpinEdit4", -89, 89, 42);
  decMinutesSpin_ = MakeSpin("CSpinEdit5", 0, 59, 0);
  // These three are plain text edits, not spins, so their values are parsed as doubles only when
  // Create APC is pressed. The defaults are a 6 x 4 deg box and a limit of 10 mag.
  boxWidthEdit_ = new QLineEdit("6");
  boxWidthEdit_->setObjectName("Edit4");
  boxHeightEdit_ = new QLineEdit("4");
  boxHeightEdit_->setObjectName("Edit5");
  magnitudeLimitEdit_ = new QLineEdit("10");
  magnitudeLimitEdit_->setObjectName("Edit6");
  for (QLineEdit* e : {boxWidthEdit_, boxHeightEdit_, magnitudeLimitEdit_}) e->setMaximumWidth(48);
  createApcButton_ = new QPushButton("Create APC");
  createApcButton_->setObjectName("Button5");

  grid->addWidget(new QLabel("Field/Object name:"), 0, 0);
  // The name spans columns 1 to 3 so that it sits above the three RA spins.
  grid->addWidget(fieldNameEdit_, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Central RA:"), 1, 0);
  grid->addWidget(raHoursSpin_, 1, 1);
  grid->addWidget(raMinutesSpin_, 1, 2);
  grid->addWidget(raTenthsSpin_, 1, 3);
  grid->addWidget(new QLabel("Central Dec:"), 2, 0);
  grid->addWidget(decDegreesSpin_, 2, 1);
  grid->addWidget(decMinutesSpin_, 2, 2);
  grid->addWidget(new QLabel("Box size [deg]:"), 0, 4);
  auto* box = new QHBoxLayout;
  box->addWidget(boxWidthEdit_);
  box->addWidget(new QLabel("x"));
  box->addWidget(boxHeightEdit_);
  box->addStretch(1);
  grid->addLayout(box, 0, 5);
  grid->addWidget(new QLabel("Magnitude limit [mag]:"), 1, 4);
  grid->addWidget(magnitudeLimitEdit_, 1, 5);
  // The Create APC button spans columns 4 and 5. It is connected in buildApcEditPage, whereas the
  // import button is connected right here.
  grid->addWidget(createApcButton_, 2, 4, 1, 2);
  auto* importButton = new QPushButton("Import catalogues...");
  importButton->setObjectName("ImportCataloguesButton");
  importButton->setToolTip("Build CATALOGS/tycho2.cat and gcvs.cat from the published Tycho-2 and GCVS files");
  grid->addWidget(importButton, 3, 4, 1, 2);
  connect(importButton, &QPushButton::clicked, this, &ReducerWindow::onImportCataloguesClicked);
  return creator;
}

// The plain-text editor and its Load, Save As.. and Find buttons (returned
// in their row).
QHBoxLayout* ReducerWindow::buildEditor() {
  // The editor becomes the member apcEditor_, and buildApcEditPage adds it to the page itself.
  // Only the row of buttons is returned from this method.
  apcEditor_ = new QPlainTextEdit;
  apcEditor_->setObjectName("RichEdit2");
  apcEditor_->setFont(FixedPitchFont());
  // Turning off wrapping keeps every APC row on one visual line, so the columns stay aligned. Long
  // rows are reached with the horizontal scroll bar, which is always shown.
  apcEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  apcEditor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  apcEditor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keep the found text highlighted while the find dialog has the focus.
  QPalette palette = apcEditor_->palette();
  // The inactive colour group is what applies while another window, such as the find dialog, is
  // active. Copying the active highlight colours into it keeps the match visible.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  apcEditor_->setPalette(palette);

  loadApcButton_ = new QPushButton("Load");
  loadApcButton_->setObjectName("Button1");
  saveApcButton_ = new QPushButton("Save As..");
  saveApcButton_->setObjectName("Button3");
  findButton_ = new QPushButton("Find");
  findButton_->setObjectName("Button4");
  auto* editorButtons = new QHBoxLayout;
  editorButtons->addWidget(loadApcButton_);
  editorButtons->addWidget(saveApcButton_);
  editorButtons->addWidget(findButton_);
  editorButtons->addStretch(1);
  return editorButtons;
}

QWidget* ReducerWindow::buildApcEditPage() {
  apcEditPage_ = new QWidget;
  apcEditPage_->setObjectName("TabSheet4");

  // Both builders must run before the connect calls below, because they create the buttons those
  // calls use. The editor gets stretch factor 1, so it takes all the spare height.
  QGroupBox* creator = buildCreatorGroup();
  QHBoxLayout* editorButtons = buildEditor();

  auto* page = new QVBoxLayout(apcEditPage_);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(creator);
  page->addWidget(apcEditor_, 1);
  page->addLayout(editorButtons);

  connect(loadApcButton_, &QPushButton::clicked, this, &ReducerWindow::onLoadApcClicked);
  connect(saveApcButton_, &QPushButton::clicked, this, &ReducerWindow::onSaveApcClicked);
  connect(findButton_, &QPushButton::clicked, this, &ReducerWindow::onFindClicked);
  connect(createApcButton_, &QPushButton::clicked, this, &ReducerWindow::onCreateApcClicked);
  return apcEditPage_;
}

bool ReducerWindow::loadEditorFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    dialogs_->message(this, "I/O Error", "Cannot open file '" + path + "'!");
    return false;
  }
  // The file is decoded with the local 8-bit encoding, which mirrors the toLocal8Bit call in
  // onSaveApcClicked. Stripping every remaining '\r' afterwards makes CR LF files, as this page
  // saves them, load as plain '\n' lines. On failure the message is shown and the editor is left
  // untouched.
  QString text = QString::fromLocal8Bit(file.readAll());
  text.remove(QChar('\r'));
  apcEditor_->setPlainText(text);
  // Moving the caret to the start shows the top of the file and makes the next find begin at the
  // first character.
  apcEditor_->moveCursor(QTextCursor::Start);
  return true;
}

void ReducerWindow::onCreateApcClicked() {
  // Box size and limit are checked before anything is written.
  kestrune::FieldCatalogueRequest request;
  // The three edits are parsed in this order. The first one that fails is reported with its own
  // text, and the method returns before anything is written. Values already parsed into the local
  // request are simply dropped.
  for (auto [edit, target] : {std::pair{boxWidthEdit_, &request.boxWidth},
                              std::pair{boxHeightEdit_, &request.boxHeight},
                              std::pair{magnitudeLimitEdit_, &request.magnitudeLimit}}) {
    if (!kestrune::ParseDoubleText(kestrune_ui::CNumberText(edit->text()), *target)) {
      dialogs_->message(this, "Error", "'" + edit->text() + "' is not a valid floating point value.");
      return;
    }
  }
  request.fieldName = fieldNameEdit_->text().toStdString();
  request.raHours = raHoursSpin_->value();
  request.raMinutes = raMinutesSpin_->value();
  request.raTenths = raTenthsSpin_->value();
  request.decDegrees = decDegreesSpin_->value();
  request.decMinutes = decMinutesSpin_->value();

  // An existing catalogue may hold the user's comparison marks: replace it
  // only when the user says so (the marks of stars in both carry over).
  bool replace = false;
  {
    std::string why;
    // Existence is checked only for a name that CheckFieldName accepts, and the reason it reports
    // is not used here. For any other name replace stays false and the request goes to CreateApc
    // as it is. Because the error_code overload of exists is used, it does not throw, and an error
    // counts as the file not existing.
    const std::string existing = kestrune::FieldCataloguePath(folders_, request.fieldName);
    std::error_code ec;
    if (kestrune::CheckFieldName(request.fieldName, why) && std::filesystem::exists(existing, ec)) {
      if (!dialogs_->question(this, "Create APC",
                              "The APC file '" + QString::fromStdString(existing) +
                                  "' already exists.\nReplace it? Stars marked \"c\" in it stay "
                                  "marked in the new file.")) {
        // If the user declines, the method returns before the wait cursor is set and before
        // CreateApc runs.
        return;
      }
      replace = true;
    }
  }

  // Nothing returns between setting this override cursor and the restore below, so every path that
  // starts a creation also restores the cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string message;
  std::string apcPath;
  const kestrune::ApcCreationStatus status = kestrune::CreateApc(
      folders_, request,
      [this](int percent) {
        // The bar is updated only when the percentage changes, which keeps repeated calls with the
        // same value from spinning the event loop. Excluding user input lets the bar repaint while
        // clicks and keys cannot re-enter the window during the run.
        if (progressBar_->value() != percent) {
          progressBar_->setValue(percent);
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
      },
      [&message](const std::string& text) { message = text; }, &apcPath, replace);
  progressBar_->setValue(0);
  QApplication::restoreOverrideCursor();

  using kestrune::ApcCreationStatus;
  // On Ok the results caption is used, on CannotOpen the error caption, and for every other status
  // the plain "Create APC". The message is shown in every case.
  const char* caption = status == ApcCreationStatus::Ok           ? kestrune::kCreatorResultsCaption
                        : status == ApcCreationStatus::CannotOpen ? kestrune::kCreatorErrorCaption
                                                                  : "Create APC";
  dialogs_->message(this, caption, QString::fromStdString(message));
  // Only Ok and CannotOpen go on from here. Ok loads the new catalogue into the editor, and both
  // of them reload the registry list. Every other status leaves the editor and the registry as
  // they were.
  if (status != ApcCreationStatus::Ok && status != ApcCreationStatus::CannotOpen) return;
  if (status == ApcCreationStatus::Ok) loadEditorFile(QString::fromStdString(apcPath));
  reloadApcRegistry();
}

void ReducerWindow::onImportCataloguesClicked() {
  // The dialog lives on the stack, and runModal blocks until it closes. It starts in the catalogue
  // folder.
  ImportCataloguesDialog dialog(dialogs_, QString::fromStdString(folders_.catalogFolder), this);
  dialogs_->runModal(&dialog);
}

void ReducerWindow::onLoadApcClicked() {
  const QString path =
      dialogs_->openFileName(this, "Open APC file...", QString::fromStdString(folders_.apcFolder), kApcFilter);
  // An empty path means the dialog was cancelled. loadEditorFile reports its own open errors.
  if (!path.isEmpty()) loadEditorFile(path);
}

void ReducerWindow::onSaveApcClicked() {
  // Saved with a lower-case ".apc" when none is typed: the registry lists
  // "*.apc" files, and Linux file names are case-sensitive.
  const QString path = dialogs_->saveFileName(this, "Save APC file..", QString::fromStdString(folders_.apcFolder),
                                              kApcFilter, "apc");
  if (path.isEmpty()) return;
  // APC files are CR LF text.
  const QStringList lines = apcEditor_->toPlainText().split('\n');
  QByteArray data;
  for (int i = 0; i < lines.size(); ++i) {
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;  // no extra line after the last line end
    // toLocal8Bit matches the fromLocal8Bit used in loadEditorFile, so loading and then saving
    // keeps the bytes of any character the locale encoding can hold.
    data += lines[i].toLocal8Bit();
    data += "\r\n";
  }
  // Replaced whole, so a failed save never leaves a cut catalogue.
  if (!tellwyn::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                    std::string_view(data.constData(), static_cast<size_t>(data.size())))
           .ok())
    dialogs_->message(this, "I/O Error", "Cannot write file '" + path + "'!");
}

void ReducerWindow::onFindClicked() {
  // The selection seeds the search text. show() and raise() also bring an already open dialog to
  // the front, because this one dialog object is reused.
  findDialog_->setFindText(apcEditor_->textCursor().selectedText());
  findDialog_->show();
  findDialog_->raise();
}

void ReducerWindow::onFindNext() {
  const QString needle = findDialog_->findText();
  // An empty search text does nothing and gives no message.
  if (needle.isEmpty()) return;
  QTextDocument::FindFlags flags;
  if (findDialog_->matchCase()) flags |= QTextDocument::FindCaseSensitively;
  if (findDialog_->wholeWord()) flags |= QTextDocument::FindWholeWords;

  // From one character after the selection's start, so the occurrence just
  // found is not found again; else from the caret.
  QTextCursor cursor = apcEditor_->textCursor();
  // For example, with a selection covering positions 10 to 13 the search starts at 11. The match
  // at 10 is skipped, but an overlapping match starting at 11 can still be found.
  const int from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
  const QTextCursor found = apcEditor_->document()->find(needle, from, flags);
  // The search only goes forward. When nothing more is found, the caret moves to the start, so the
  // next Find Next wraps around to the beginning.
  if (found.isNull()) {
    dialogs_->message(this, "Find", "End of document reached.");
    apcEditor_->moveCursor(QTextCursor::Start);
    return;
  }
  // Setting the returned cursor selects the match, and that selection is where the next search
  // starts.
  apcEditor_->setTextCursor(found);
}

}  // namespace kestrune
