#include "viewer/ui/viewer_about_box.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/button_row.h"

namespace vantreel {

// Builds the About dialog as a vertical stack of three named labels above a centred OK button that
// accepts the dialog.
ViewerAboutBox::ViewerAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  auto* product = new QLabel("Vantreel");
  product->setObjectName("ProductName");
  QFont big = product->font();
  // The product name is drawn 6 points larger than the label's default font, and in bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  product->setFont(big);
  auto* comments = new QLabel("FITS image viewer for Windows");
  comments->setObjectName("Comments");
  auto* version = new QLabel("Version 1.3");
  version->setObjectName("Version");
  okButton_ = tellwyn::NewClosingButton(this, "OKButton", "OK", tellwyn::ClosesWith::kAccept);
  // As the default button, OK is pressed by Enter.
  okButton_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(product);
  layout->addWidget(comments);
  layout->addWidget(version);
  layout->addWidget(okButton_, 0, Qt::AlignHCenter);
}

}  // namespace vantreel
