// The viewer's main window: the menus, the picture in a scroll area, the
// status bar, and the commands on the current image.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "batch_operations.h"
#include "calibration.h"
#include "display_mapping.h"
#include "viewer_image.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;

namespace vantreel {

class TAboutBox;
class TDisplayCtr;
class TEditLineForm;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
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
  bool RemoveNegatives() const { return removeNegatives_; }
  const MasterFrames& Masters() const { return masters_; }
  bool MarksOn() const { return marksOn_; }
  float TemplateX() const { return templateX_; }
  float TemplateY() const { return templateY_; }
  float MarkX() const { return markX_; }
  float MarkY() const { return markY_; }
  QString PanelText(int panel) const;
  const QImage& Bitmap() const { return bitmap_; }

  TForm2* Form2 = nullptr;
  TForm3* Form3 = nullptr;
  TForm4* Form4 = nullptr;
  TForm5* Form5 = nullptr;
  TForm6* Form6 = nullptr;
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
  QMenu* Calibrate1 = nullptr;
  QMenu* SimpleMath1 = nullptr;
  QMenu* Slice1 = nullptr;
  QMenu* Keywordcorrection1 = nullptr;
  QAction *Open1, *Save2, *ShortBITPIX161, *LongBITPIX321, *FloatBITPIX321, *Export1, *Delete1,
      *SwabBytes1, *ShortHeader1, *Exit1;
  QAction *Header1, *DisplayControl1, *Nextfile1, *P1, *Negative1;
  QAction *N251, *N501, *N1001, *N2001, *N3001, *N5001, *N51;
  QAction *Increase1, *Decrease1, *Default1, *Logarytmic1, *Linear1;
  QAction *FlipX2, *FlipY2, *Rotateleft1, *FlipX1, *FlipY1;
  QAction *N502, *BinAll1, *Savedoingnothing1, *ALFOSCconvert1, *Removesmallandnegativevalues1;
  QAction *Devide2, *Add2, *Xaxeslice1, *Yaxeslice1, *GetPSF1, *Convolve1, *ConolvewithcustomPSF1;
  QAction *Markpointsfromfile1, *Addartifitialstars1, *Scaleflatfield1;
  QAction *SubstractDark1, *DevidebyFlat1, *ImagetoMasterDARK1, *ImagetoMasterFLAT1, *Normalize1;
  QAction *Auto1, *AplytoAll1, *AddOBJECT1, *TSCTransform1, *AplytoAll2, *log1;
  QAction *Setcurrentposition1, *Calculateoffset1, *Moveleft1, *Moveright1, *Moveup1, *Movedown1;
  std::vector<QAction*> keywordRuleItems;  // in the order of KeywordRules()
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
  void BinImage2x2();
  float ImageMedian() const;
  // Runs a batch command over the whole file list: load, change, save each
  // file; a file the change refuses is left untouched and named in the
  // closing message.
  void RunBatch(const BatchOperation& operation);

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
  void N502Click();
  void BinAll1Click();
  void Savedoingnothing1Click();
  void ALFOSCconvert1Click();
  void Removesmallandnegativevalues1Click();
  void Devide2Click();
  void Add2Click();
  void Xaxeslice1Click();
  void Yaxeslice1Click();
  void GetPSF1Click();
  void Convolve1Click();
  void ConolvewithcustomPSF1Click();
  void Markpointsfromfile1Click();
  void Addartifitialstars1Click();
  void Scaleflatfield1Click();
  void SubstractDark1Click();
  void DevidebyFlat1Click();
  void ImagetoMasterDARK1Click();
  void ImagetoMasterFLAT1Click();
  void Normalize1Click();
  void Auto1Click();
  void AplytoAll1Click();
  void AddOBJECT1Click();
  void TSCTransform1Click();
  void AplytoAll2Click();
  void log1Click();
  void KeywordCorrectionClick(KeywordRule rule);
  void Setcurrentposition1Click();
  void Calculateoffset1Click();
  void Moveleft1Click();
  void Moveright1Click();
  void Moveup1Click();
  void Movedown1Click();
  void Timer1Timer();
  void BlatMouseMove(double x, double y);

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close query: stores the settings

 private:
  void BuildMenus();
  void BuildImageCommandMenus();
  void BuildCalibrateMenu();
  // Shows a requester centred on the window; true on OK.
  bool ShowRequester(QDialog& requester);
  // The number typed into the number requester, or none (after a message)
  // when it is cancelled or holds no number.
  std::optional<double> AskNumber();
  void ShowPixelsChanged();  // ComputeDisplayRange and RenderImage
  void DrawMarks();
  void MoveMark(float dx, float dy);
  void SetObjectRow();
  void BuildStatusBar();
  void FormCreate(const QStringList& arguments);
  void SetZoom(int factorIndex);
  void ShowLoadedImage();
  void SetPanel(int panel, const QString& text);
  bool WriteImage(const std::vector<std::string>& cards);
  bool lastLoadOk_ = false;
  bool lastLoadTruncated_ = false;
  bool removeNegatives_ = false;
  MasterFrames masters_;
  bool marksOn_ = false;
  float templateX_ = 0, templateY_ = 0, markX_ = 0, markY_ = 0;
  QString deletedPath_;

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
