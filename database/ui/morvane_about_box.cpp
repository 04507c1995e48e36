/*
 * Builds the fixed-size About dialog: a bold, enlarged product name and a version line centred in
 * a sunken panel, with a default OK button below that accepts the dialog.
 */
#include "database/ui/morvane_about_box.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/button_row.h"

namespace morvane {

MorvaneAboutBox::MorvaneAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  productNameLabel_ = new QLabel("Morvane");
  productNameLabel_->setObjectName("ProductName");
  QFont bold = productNameLabel_->font();
  bold.setBold(true);
  // The name is scaled to one and a half times the label's default point size, so it follows the
  // platform font instead of a fixed size.
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  productNameLabel_->setFont(bold);
  versionLabel_ = new QLabel("Version 0.94");
  versionLabel_->setObjectName("Version");
  // OK closes the dialog as Accepted, and as the default button Enter triggers it too.
  okButton_ = tellwyn::NewClosingButton(this, "OKButton", "OK", tellwyn::ClosesWith::kAccept);
  okButton_->setDefault(true);

  auto* panel = new QFrame;
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* texts = new QVBoxLayout(panel);
  texts->addWidget(productNameLabel_, 0, Qt::AlignCenter);
  texts->addWidget(versionLabel_, 0, Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(okButton_, 0, Qt::AlignCenter);
  setFixedSize(260, 160);
}

}  // namespace morvane
