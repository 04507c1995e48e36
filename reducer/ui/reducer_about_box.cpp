/*
 * Builds the About dialog: three centred labels stacked above a default OK button, which closes
 * the dialog as accepted. The layout fixes the dialog's size to fit its contents.
 */
#include "reducer/ui/reducer_about_box.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

ReducerAboutBox::ReducerAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel("Kestrune", this);
  product->setObjectName("ProductName");
  QFont big = product->font();
  // The product name is scaled from the label's inherited font, so an 8-point font becomes 12.8
  // points.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  product->setFont(big);
  auto* version = new QLabel("Version 0.93", this);
  version->setObjectName("Version");
  auto* comments = new QLabel("for semi-automatic CCD image reduction", this);
  comments->setObjectName("Comments");
  for (QLabel* label : {product, version, comments}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  // As the default button, OK is pressed by Enter.
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  connect(ok, &QPushButton::clicked, this, &ReducerAboutBox::onOkClicked);
  // The dialog always keeps its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ReducerAboutBox::onOkClicked() { accept(); }

}  // namespace kestrune
