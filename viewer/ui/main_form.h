// The viewer's main window: the menus, the picture in a scroll area, the
// status bar, and the commands on the current image.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <functional>

#include "display_mapping.h"
#include "viewer_image.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;

namespace vantreel {

class TAboutBox;
class TDisplayCtr;
class TEditLineForm;
class TForm2;
class TImageControl;
class ViewerDialogs;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // `arguments` are the program's command-line arguments after its name;
  // exactly one is the file shown about 400 ms after start.
  TForm1(ViewerDialogs* dialogs, const QStringList& arguments, QWidget* parent = nullptr);
  ~TForm1() override;

  // What "Exit" calls to end the program (default: leave the event loop
  // with status 0).
  std::function<void()> quitApplication;

  // State, for the windows around it and for tests.
  const ViewerImage& Image() const { return image_; }
  ViewerImage& Image() { return image_; }
  const DisplaySettings& Display() const { return display_; }
  DisplaySettings& Display() { return display_; }
  const FileList& Files() const { return fileList_; }
  bool SwabBytes() const { return swabBytes_; }
  bool ShortHeader() const { return shortHeader_; }
  bool CommandLine() const { return commandLine_; }
  QString PanelText(int panel) const;
  const QImage& Bitmap() const { return bitmap_; }

  TForm2* Form2 = nullptr;
  TEditLineForm* EditLineForm = nullptr;
  TDisplayCtr* DisplayCtr = nullptr;
  TAboutBox* AboutBox = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TImageControl* Blat = nullptr;
  QTimer* Timer1 = nullptr;

  // Menu items, named as the handlers they run.
  QMenu* File1 = nullptr;
  QMenu* View1 = nullptr;
  QMenu* Image1 = nullptr;
  QMenu* SaveAsFITS1 = nullptr;
  QMenu* Displayzoom1 = nullptr;
  QMenu* Contrast1 = nullptr;
  QMenu* Displayscale1 = nullptr;
  QAction *Open1, *Save2, *ShortBITPIX161, *LongBITPIX321, *FloatBITPIX321, *Export1, *Delete1,
      *SwabBytes1, *ShortHeader1, *Exit1;
  QAction *Header1, *DisplayControl1, *Nextfile1, *P1, *Negative1;
  QAction *N251, *N501, *N1001, *N2001, *N3001, *N5001, *N51;
  QAction *Increase1, *Decrease1, *Default1, *Logarytmic1, *Linear1;
  QAction *FlipX2, *FlipY2, *Rotateleft1, *FlipX1, *FlipY1;
  QAction* About1;

  // The steps the commands are made of.
  void LoadCurrentFile();
  void ComputeDisplayRange();
  void RenderImage();
  void FitWindowToImage();
  void DisableImageMenus();
  void EnableImageMenus();
  void SaveImageAs();
  void FlipImageX();
  void FlipImageY();
  void RotateImageLeft();

 public slots:
  void Open1Click();
  void Save2Click();
  void ShortBITPIX161Click();
  void LongBITPIX321Click();
  void FloatBITPIX321Click();
  void Export1Click();
  void Delete1Click();
  void SwabBytes1Click();
  void ShortHeader1Click();
  void Exit1Click();
  void Header1Click();
  void DisplayControl1Click();
  void Nextfile1Click();
  void P1Click();
  void Negative1Click();
  void N251Click();
  void N501Click();
  void N1001Click();
  void N2001Click();
  void N3001Click();
  void N5001Click();
  void N51Click();
  void Increase1Click();
  void Decrease1Click();
  void Default1Click();
  void Logarytmic1Click();
  void Linear1Click();
  void FlipX2Click();
  void FlipY2Click();
  void Rotateleft1Click();
  void FlipX1Click();
  void FlipY1Click();
  void About1Click();
  void Timer1Timer();
  void BlatMouseMove(double x, double y);

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close query: stores the settings

 private:
  void BuildMenus();
  void BuildStatusBar();
  void FormCreate(const QStringList& arguments);
  void SetZoom(int factorIndex);
  void ShowLoadedImage();
  void SetPanel(int panel, const QString& text);
  bool WriteImage(const std::vector<std::string>& cards);

  ViewerDialogs* dialogs_;
  ViewerImage image_;
  FileList fileList_;
  DisplaySettings display_;
  bool swabBytes_ = true;
  bool commandLine_ = false;
  bool shortHeader_ = false;
  bool exiting_ = false;
  QString commandLinePath_;
  QImage bitmap_;
  QLabel* panels_[4] = {};
  QAction* zoomItems_[7] = {};
  QActionGroup* zoomGroup_ = nullptr;
  QActionGroup* scaleGroup_ = nullptr;
};

}  // namespace vantreel
