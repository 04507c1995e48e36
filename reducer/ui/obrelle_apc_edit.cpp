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

#include "apc_creation.h"
#include "atomic_file.h"
#include "find_dialog.h"
#include "import_catalogues_dialog.h"
#include "obrelle_dialogs.h"
#include "obrelle_main.h"
#include "setting_values.h"
#include "user_numbers.h"

namespace {
// The APC rows line up in columns only in a fixed-pitch font. Font names
// differ between systems, and a family that only stands in for another
// (a Courier substitute without the fixed-pitch flag, say) does not count.
QFont FixedPitchFont() {
  // QFontInfo reports the font actually matched, so a family counts only if the resolved name
  // equals the requested one and is fixed pitch.
  for (const char* family : {"Courier New", "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"}) {
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    const QFontInfo info(font);
    if (info.family().compare(QLatin1String(family), Qt::CaseInsensitive) == 0 && info.fixedPitch())
      return font;
  }
  // The next choice is the system's fixed font, but only if it really resolves to a fixed-pitch
  // font.
  const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch()) return system;
  // Then the first installed family that both the database and the resolved font report as fixed
  // pitch is taken.
  const QStringList families = QFontDatabase::families();
  for (const QString& family : families) {
    if (QFontDatabase::isFixedPitch(family) && QFontInfo(QFont(family)).fixedPitch()) return QFont(family);
  }
  // With nothing fixed pitch found, the system font is used anyway.
  return system;
}


const char* kApcFilter = "APC (*.APC *.apc)";

QSpinBox* MakeSpin(const char* name, int low, int high, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(low, high);
  spin->setValue(value);
  return spin;
}

}  // namespace

QWidget* TObrelleForm::buildApcEditPage() {
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName("TabSheet4");

  auto* creator = new QGroupBox("Creator");
  creator->setObjectName("GroupBoxCreator");
  auto* grid = new QGridLayout(creator);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  Edit7 = new QLineEdit;
  Edit7->setObjectName("Edit7");
  Edit7->setToolTip("Field name");
  Edit7->setPlaceholderText("Field name");
  // RA is entered as hours 0–23, minutes 0–59 and tenths of a minute 0–9, starting at 12h 00.0m.
  CSpinEdit1 = MakeSpin("CSpinEdit1", 0, 23, 12);
  CSpinEdit2 = MakeSpin("CSpinEdit2", 0, 59, 0);
  CSpinEdit3 = MakeSpin("CSpinEdit3", 0, 9, 0);
  // Dec is entered as degrees −89 to +89 and minutes 0–59, starting at +42° 00'.
  CSpinEdit4 = MakeSpin("CSpinEdit4", -89, 89, 42);
  CSpinEdit5 = MakeSpin("CSpinEdit5", 0, 59, 0);
  // Box width 6, height 4 and limit 10 are plain text fields; Button5Click parses them.
  Edit4 = new QLineEdit("6");
  Edit4->setObjectName("Edit4");
  Edit5 = new QLineEdit("4");
  Edit5->setObjectName("Edit5");
  Edit6 = new QLineEdit("10");
  Edit6->setObjectName("Edit6");
  for (QLineEdit* e : {Edit4, Edit5, Edit6}) e->setMaximumWidth(48);
  Button5 = new QPushButton("Create APC");
  Button5->setObjectName("Button5");

  grid->addWidget(new QLabel("Field/Object name:"), 0, 0);
  grid->addWidget(Edit7, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Central RA:"), 1, 0);
  grid->addWidget(CSpinEdit1, 1, 1);
  grid->addWidget(CSpinEdit2, 1, 2);
  grid->addWidget(CSpinEdit3, 1, 3);
  grid->addWidget(new QLabel("Central Dec:"), 2, 0);
  grid->addWidget(CSpinEdit4, 2, 1);
  grid->addWidget(CSpinEdit5, 2, 2);
  grid->addWidget(new QLabel("Box size [deg]:"), 0, 4);
  auto* box = new QHBoxLayout;
  box->addWidget(Edit4);
  box->addWidget(new QLabel("x"));
  box->addWidget(Edit5);
  box->addStretch(1);
  grid->addLayout(box, 0, 5);
  grid->addWidget(new QLabel("Magnitude limit [mag]:"), 1, 4);
  grid->addWidget(Edit6, 1, 5);
  grid->addWidget(Button5, 2, 4, 1, 2);
  auto* importButton = new QPushButton("Import catalogues...");
  importButton->setObjectName("ImportCataloguesButton");
  importButton->setToolTip("Build CATALOGS/tycho2.cat and gcvs.cat from the published Tycho-2 and GCVS files");
  grid->addWidget(importButton, 3, 4, 1, 2);
  connect(importButton, &QPushButton::clicked, this, &TObrelleForm::ImportCataloguesClick);

  RichEdit2 = new QPlainTextEdit;
  RichEdit2->setObjectName("RichEdit2");
  RichEdit2->setFont(FixedPitchFont());
  RichEdit2->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keep the found text highlighted while the find dialog has the focus.
  QPalette palette = RichEdit2->palette();
  // Copying the active highlight colours into the inactive group keeps a found match visible in
  // full colour after the focus moves to the find dialog.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  RichEdit2->setPalette(palette);

  Button1 = new QPushButton("Load");
  Button1->setObjectName("Button1");
  Button3 = new QPushButton("Save As..");
  Button3->setObjectName("Button3");
  Button4 = new QPushButton("Find");
  Button4->setObjectName("Button4");
  auto* editorButtons = new QHBoxLayout;
  editorButtons->addWidget(Button1);
  editorButtons->addWidget(Button3);
  editorButtons->addWidget(Button4);
  editorButtons->addStretch(1);

  auto* page = new QVBoxLayout(TabSheet4);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(creator);
  page->addWidget(RichEdit2, 1);
  page->addLayout(editorButtons);

  connect(Button1, &QPushButton::clicked, this, &TObrelleForm::Button1Click);
  connect(Button3, &QPushButton::clicked, this, &TObrelleForm::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TObrelleForm::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TObrelleForm::Button5Click);
  return TabSheet4;
}

// The whole file is decoded as local 8-bit and every CR is removed, so CR LF rows show as single
// lines on any platform. The caret goes to the start so the first find searches from the top. It
// returns false after showing the error when the file cannot be opened.
bool TObrelleForm::loadEditorFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    dialogs_->message(this, "I/O Error", "Cannot open file '" + path + "'!");
    return false;
  }
  QString text = QString::fromLocal8Bit(file.readAll());
  text.remove(QChar('\r'));
  RichEdit2->setPlainText(text);
  RichEdit2->moveCursor(QTextCursor::Start);
  return true;
}

void TObrelleForm::Button5Click() {
  // Box size and limit are checked before anything is written.
  kestrune::FieldCatalogueRequest request;
  // Width, height and limit are parsed in that order into the request; the first one that fails
  // stops the click with an error naming its text, before any file is looked at.
  for (auto [edit, target] : {std::pair{Edit4, &request.boxWidth}, std::pair{Edit5, &request.boxHeight},
                              std::pair{Edit6, &request.magnitudeLimit}}) {
    if (!kestrune::ParseDoubleText(kestrune_ui::CNumberText(edit->text()), *target)) {
      dialogs_->message(this, "Error", "'" + edit->text() + "' is not a valid floating point value.");
      return;
    }
  }
  request.fieldName = Edit7->text().toStdString();
  request.raHours = CSpinEdit1->value();
  request.raMinutes = CSpinEdit2->value();
  request.raTenths = CSpinEdit3->value();
  request.decDegrees = CSpinEdit4->value();
  request.decMinutes = CSpinEdit5->value();

  // An existing catalogue may hold the user's comparison marks: replace it
  // only when the user says so (the marks of stars in both carry over).
  bool replace = false;
  {
    std::string why;
    const std::string existing = kestrune::FieldCataloguePath(folders_, request.fieldName);
    std::error_code ec;
    // The replace question is asked only when the name passes CheckFieldName and the file exists;
    // otherwise CreateApc runs with replace false. Declining returns without writing.
    if (kestrune::CheckFieldName(request.fieldName, why) && std::filesystem::exists(existing, ec)) {
      if (!dialogs_->question(this, "Create APC",
                              "The APC file '" + QString::fromStdString(existing) +
                                  "' already exists.\nReplace it? Stars marked \"c\" in it stay "
                                  "marked in the new file.")) {
        return;
      }
      replace = true;
    }
  }

  // The wait cursor covers the whole creation and is restored after it, whatever the status.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string message;
  std::string apcPath;
  const int status = kestrune::CreateApc(
      folders_, request,
      [this](int percent) {
        // The bar is redrawn only when the percentage changes. processEvents excludes user input,
        // so the window repaints but no click can start a second creation during the run.
        if (ProgBar->value() != percent) {
          ProgBar->setValue(percent);
          QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
      },
      [&message](const std::string& text) { message = text; }, &apcPath, replace);
  // The bar returns to zero once CreateApc is done.
  ProgBar->setValue(0);
  QApplication::restoreOverrideCursor();

  // Ok uses the results caption, kCreateApcCannotOpen uses the error caption, and any other status
  // uses "Create APC".
  const char* caption = status == kestrune::kCreateApcOk           ? kestrune::kCreatorResultsCaption
                        : status == kestrune::kCreateApcCannotOpen ? kestrune::kCreatorErrorCaption
                                                                   : "Create APC";
  dialogs_->message(this, caption, QString::fromStdString(message));
  // Other statuses stop after the message. Ok also loads the new APC into the editor, and both Ok
  // and kCreateApcCannotOpen refresh the APC registry.
  if (status != kestrune::kCreateApcOk && status != kestrune::kCreateApcCannotOpen) return;
  if (status == kestrune::kCreateApcOk) loadEditorFile(QString::fromStdString(apcPath));
  LoadApcRegistry();
}

void TObrelleForm::ImportCataloguesClick() {
  // The import dialog lives only for this call and starts with the catalogue folder as its output
  // folder.
  TImportCataloguesDialog dialog(dialogs_, QString::fromStdString(folders_.catalogFolder), this);
  dialogs_->runModal(&dialog);
}

void TObrelleForm::Button1Click() {
  const QString path =
      dialogs_->openFileName(this, "Open APC file...", QString::fromStdString(folders_.apcFolder), kApcFilter);
  // An empty path means the file dialog was cancelled.
  if (!path.isEmpty()) loadEditorFile(path);
}

void TObrelleForm::Button3Click() {
  // Saved with a lower-case ".apc" when none is typed: the registry lists
  // "*.apc" files, and Linux file names are case-sensitive.
  const QString path = dialogs_->saveFileName(this, "Save APC file..", QString::fromStdString(folders_.apcFolder),
                                              kApcFilter, "apc");
  if (path.isEmpty()) return;
  // APC files are CR LF text.
  const QStringList lines = RichEdit2->toPlainText().split('\n');
  QByteArray data;
  for (int i = 0; i < lines.size(); ++i) {
    if (i == lines.size() - 1 && lines[i].isEmpty()) break;  // no extra line after the last line end
    // Local 8-bit encoding mirrors how loadEditorFile decodes the file.
    data += lines[i].toLocal8Bit();
    data += "\r\n";
  }
  // Replaced whole, so a failed save never leaves a cut catalogue.
  if (!tellwyn::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                    std::string_view(data.constData(), static_cast<size_t>(data.size()))))
    dialogs_->message(this, "I/O Error", "Cannot write file '" + path + "'!");
}

void TObrelleForm::Button4Click() {
  // The current selection seeds the search text, so selecting a word and pressing Find searches
  // for it.
  FindDialog1->setFindText(RichEdit2->textCursor().selectedText());
  // raise() brings an already open, non-modal dialog to the front instead of leaving it behind the
  // window.
  FindDialog1->show();
  FindDialog1->raise();
}

void TObrelleForm::FindDialog1Find() {
  const QString needle = FindDialog1->findText();
  // An empty search text does nothing, not even the end-of-document message.
  if (needle.isEmpty()) return;
  QTextDocument::FindFlags flags;
  if (FindDialog1->matchCase()) flags |= QTextDocument::FindCaseSensitively;
  if (FindDialog1->wholeWord()) flags |= QTextDocument::FindWholeWords;

  // From one character after the selection's start, so the occurrence just
  // found is not found again; else from the caret.
  QTextCursor cursor = RichEdit2->textCursor();
  // Example: after a find selects positions 10–15, the next search starts at 11, so it finds the
  // following occurrence, even one overlapping at 12.
  const int from = cursor.hasSelection() ? cursor.selectionStart() + 1 : cursor.position();
  const QTextCursor found = RichEdit2->document()->find(needle, from, flags);
  // With no further match the caret jumps to the start, so the next Find Next wraps round to the
  // top.
  if (found.isNull()) {
    dialogs_->message(this, "Find", "End of document reached.");
    RichEdit2->moveCursor(QTextCursor::Start);
    return;
  }
  // Selecting the match scrolls the editor to it and gives the next search its starting point.
  RichEdit2->setTextCursor(found);
}
