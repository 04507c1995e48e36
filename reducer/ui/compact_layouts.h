// The tight layouts of the reducer window's setting groups: small margins
// and little space between rows, so every group fits the window.
#pragma once

#include <QFormLayout>
#include <QGridLayout>

namespace kestrune {

inline QFormLayout* CompactForm(QWidget* parent) {
  auto* form = new QFormLayout(parent);
  form->setContentsMargins(6, 4, 6, 4);
  form->setVerticalSpacing(2);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return form;
}

inline QGridLayout* CompactGrid(QWidget* parent) {
  auto* grid = new QGridLayout(parent);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  return grid;
}

}  // namespace kestrune
