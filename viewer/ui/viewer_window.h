// The viewer's main window: the menus, the picture in a scroll area, the
// status bar, and the commands on the current image.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "viewer/core/batch_operations.h"
#include "viewer/core/calibration.h"
#include "viewer/core/display_mapping.h"
#include "viewer/core/viewer_image.h"

class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;

namespace vantreel {

class ViewerAboutBox;
class DisplayControlDialog;
class EditLineDialog;
class HeaderWindow;
class NumberRequester;
class KernelRequester;
class SliceRequester;
class PsfRequester;
class ImageView;
class ViewerDialogs;

class ViewerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `arguments` are the program's command-line arguments after its name;
  // exactly one is the file shown about 400 ms after start.
  ViewerWindow(ViewerDialogs* dialogs, const QStringList& arguments, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  // What "Exit" calls to end the program (default: leave the event loop
  // with status 0).
  std::function<void()> quitApplication;

  // State, for the windows around it and for tests.
  const ViewerImage& Image() const { return image_; }
  const DisplaySettings& Display() const { return display_; }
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

  // Draws the image into the display bitmap with the current settings
  // (after a change made outside the menus, such as the template marks).
  void RenderImage();

 public slots:
  void onOpenTriggered();
  void onSaveTriggered();
  void onSaveAs16Triggered();
  void onSaveAs32Triggered();
  void onSaveAsFloatTriggered();
  void onExportTriggered();
  void onDeleteTriggered();
  void onSwabBytesTriggered();
  void onShortHeaderTriggered();
  void onExitTriggered();
  void onHeaderTriggered();
  void onDisplayControlTriggered();
  void onNextFileTriggered();
  void onPreviousFileTriggered();
  void onNegativeTriggered();
  void onZoom25Triggered();
  void onZoom50Triggered();
  void onZoom100Triggered();
  void onZoom200Triggered();
  void onZoom300Triggered();
  void onZoom400Triggered();
  void onZoom500Triggered();
  void onIncreaseContrastTriggered();
  void onDecreaseContrastTriggered();
  void onDefaultContrastTriggered();
  void onLogScaleTriggered();
  void onLinearScaleTriggered();
  void onFlipXTriggered();
  void onFlipYTriggered();
  void onRotateLeftTriggered();
  void onAlwaysFlipXTriggered();
  void onAlwaysFlipYTriggered();
  void onAboutTriggered();
  void onBin2x2Triggered();
  void onBinAllTriggered();
  void onKepCamConvertTriggered();
  void onAlfoscConvertTriggered();
  void onRemoveSmallValuesTriggered();
  void onDivideByNumberTriggered();
  void onAddNumberTriggered();
  void onXSliceTriggered();
  void onYSliceTriggered();
  void onGetPsfTriggered();
  void onConvolveTriggered();
  void onConvolveWithPsfTriggered();
  void onMarkPointsTriggered();
  void onAddStarsTriggered();
  void onScaleFlatTriggered();
  void onSubtractDarkTriggered();
  void onApplyFlatTriggered();
  void onMakeMasterDarkTriggered();
  void onMakeMasterFlatTriggered();
  void onNormalizeTriggered();
  void onAutoCalibrateTriggered();
  void onCalibrateAllTriggered();
  void onAddObjectTriggered();
  void onTscTransformTriggered();
  void onTscTransformAllTriggered();
  void onLog10Triggered();
  void onKeywordCorrectionTriggered(KeywordRule rule);
  void onSetTemplateTriggered();
  void onCalculateOffsetTriggered();
  void onMoveLeftTriggered();
  void onMoveRightTriggered();
  void onMoveUpTriggered();
  void onMoveDownTriggered();
  void onCommandLineTimer();
  void onPictureMouseMoved(double x, double y);

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close query: stores the settings

 private:
  HeaderWindow* headerWindow_ = nullptr;
  NumberRequester* numberRequester_ = nullptr;
  KernelRequester* kernelRequester_ = nullptr;
  SliceRequester* sliceRequester_ = nullptr;
  PsfRequester* psfRequester_ = nullptr;
  EditLineDialog* editLineDialog_ = nullptr;
  DisplayControlDialog* displayControl_ = nullptr;
  ViewerAboutBox* aboutBox_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  ImageView* picture_ = nullptr;
  QTimer* commandLineTimer_ = nullptr;

  // Menus and their commands; each command runs the slot of its role.
  QMenu* fileMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* imageMenu_ = nullptr;
  QMenu* saveAsMenu_ = nullptr;
  QMenu* zoomMenu_ = nullptr;
  QMenu* contrastMenu_ = nullptr;
  QMenu* scaleMenu_ = nullptr;
  QMenu* calibrateMenu_ = nullptr;
  QMenu* simpleMathMenu_ = nullptr;
  QMenu* sliceMenu_ = nullptr;
  QMenu* keywordCorrectionMenu_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* saveAs16Action_ = nullptr;
  QAction* saveAs32Action_ = nullptr;
  QAction* saveAsFloatAction_ = nullptr;
  QAction* exportAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* swabBytesAction_ = nullptr;
  QAction* shortHeaderAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* headerAction_ = nullptr;
  QAction* displayControlAction_ = nullptr;
  QAction* nextFileAction_ = nullptr;
  QAction* previousFileAction_ = nullptr;
  QAction* negativeAction_ = nullptr;
  QAction* zoom25Action_ = nullptr;
  QAction* zoom50Action_ = nullptr;
  QAction* zoom100Action_ = nullptr;
  QAction* zoom200Action_ = nullptr;
  QAction* zoom300Action_ = nullptr;
  QAction* zoom400Action_ = nullptr;
  QAction* zoom500Action_ = nullptr;
  QAction* increaseContrastAction_ = nullptr;
  QAction* decreaseContrastAction_ = nullptr;
  QAction* defaultContrastAction_ = nullptr;
  QAction* logScaleAction_ = nullptr;
  QAction* linearScaleAction_ = nullptr;
  QAction* flipXAction_ = nullptr;
  QAction* flipYAction_ = nullptr;
  QAction* rotateLeftAction_ = nullptr;
  QAction* alwaysFlipXAction_ = nullptr;
  QAction* alwaysFlipYAction_ = nullptr;
  QAction* bin2x2Action_ = nullptr;
  QAction* binAllAction_ = nullptr;
  QAction* kepCamConvertAction_ = nullptr;
  QAction* alfoscConvertAction_ = nullptr;
  QAction* removeSmallValuesAction_ = nullptr;
  QAction* divideByNumberAction_ = nullptr;
  QAction* addNumberAction_ = nullptr;
  QAction* xSliceAction_ = nullptr;
  QAction* ySliceAction_ = nullptr;
  QAction* getPsfAction_ = nullptr;
  QAction* convolveAction_ = nullptr;
  QAction* convolveWithPsfAction_ = nullptr;
  QAction* markPointsAction_ = nullptr;
  QAction* addStarsAction_ = nullptr;
  QAction* scaleFlatAction_ = nullptr;
  QAction* subtractDarkAction_ = nullptr;
  QAction* applyFlatAction_ = nullptr;
  QAction* makeMasterDarkAction_ = nullptr;
  QAction* makeMasterFlatAction_ = nullptr;
  QAction* normalizeAction_ = nullptr;
  QAction* autoCalibrateAction_ = nullptr;
  QAction* calibrateAllAction_ = nullptr;
  QAction* addObjectAction_ = nullptr;
  QAction* tscTransformAction_ = nullptr;
  QAction* tscTransformAllAction_ = nullptr;
  QAction* log10Action_ = nullptr;
  QAction* setTemplateAction_ = nullptr;
  QAction* calculateOffsetAction_ = nullptr;
  QAction* moveLeftAction_ = nullptr;
  QAction* moveRightAction_ = nullptr;
  QAction* moveUpAction_ = nullptr;
  QAction* moveDownAction_ = nullptr;
  std::vector<QAction*> keywordRuleActions_;  // in the order of KeywordRules()
  QAction* aboutAction_ = nullptr;

  // The steps the commands are made of.
  void LoadCurrentFile();
  void ComputeDisplayRange();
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

  void BuildMenus();
  void BuildFileMenu();
  void BuildViewMenu();
  void BuildZoomMenu();  // the zoom factors, one checked at a time
  void BuildImageMenu();
  // A menu command with its object name, caption, optional shortcut and handler.
  QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption,
                       const QKeySequence& shortcut, void (ViewerWindow::*handler)());
  void BuildImageCommandMenus();
  void BuildCalibrateMenu();
  void BuildKeywordCorrectionMenu();  // one command per rule, then log10
  void BuildTemplateItems();          // the template position and offset commands
  // Shows a requester centred on the window; true on OK.
  bool ShowRequester(QDialog& requester);
  // The X or Y slice: asks for the fixed row or column (captioned
  // `positionCaption`) and the file, writes the slice `format` gives and
  // shows `doneText`.
  using SliceFormatter = std::string (*)(const std::vector<float>& pixels, int width, int height,
                                         int position);
  void WriteSlice(const QString& positionCaption, SliceFormatter format, const QString& doneText);
  // The number typed into the number requester, or none (after a message)
  // when it is cancelled or holds no number.
  std::optional<double> AskNumber();
  void ShowPixelsChanged();  // ComputeDisplayRange and RenderImage
  // Shows the message of a calibration step that did not succeed; true when it did.
  bool CalibrationSucceeded(CalibrationStatus status);
  void DrawMarks();
  void MoveMark(float dx, float dy);
  void SetObjectRow();
  void BuildStatusBar();
  void Initialise(const QStringList& arguments);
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
