#include "ui/help/QuarvelHelp.h"

#include <QEvent>
#include <utility>

#include "core/common/Dialogs.h"
#include "core/help/HelpFiles.h"
#include "ui/help/HelpFonts.h"
#include "ui/toolkit/Twips.h"

namespace {

constexpr int kClientWidth = 9870;
constexpr int kClientHeight = 5610;

}  // namespace

QuarvelHelp::QuarvelHelp(Dialogs& dialogs, StationFolder station, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs),
      station_(std::move(station)) {
  setObjectName(QStringLiteral("QuarvelHelp"));
  setWindowTitle(QStringLiteral("Quarvel Help"));
  setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));

  lstHelp = new QListWidget(this);
  lstHelp->setObjectName(QStringLiteral("lstHelp"));
  lstHelp->setFont(GuideFont());
  lstHelp->setSortingEnabled(false);
  PlaceInTwips(lstHelp, 240, 480, 9375, 4545);

  cmdEditHelp = new QPushButton(QStringLiteral("Edit Help"), this);
  cmdEditHelp->setObjectName(QStringLiteral("cmdEditHelp"));
  PlaceInTwips(cmdEditHelp, 240, 5160, 975, 375);

  setTabOrder(lstHelp, cmdEditHelp);
  lstHelp->setFocus();
  connect(cmdEditHelp, &QPushButton::clicked, this, &QuarvelHelp::EditHelpRequested);
}

bool QuarvelHelp::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (activation_.Activates(event)) ListGuide();
  return handled;
}

void QuarvelHelp::ListGuide() {
  lstHelp->clear();
  const Result<QStringList> guide = ReadGuide(station_.File(kGuideFileName), kViewableGuideBytes);
  if (!guide) {
    dialogs_.MessageBox(guide.Error(), QStringLiteral("Quarvel Help"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
    return;
  }
  lstHelp->addItems(*guide);
}
