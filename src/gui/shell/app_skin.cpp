/*
 * Sets the whole application's look in one call: the Fusion style when it can be created, a
 * palette taken from that style with the window, highlight and tooltip colours replaced, a 9-point
 * font in the first installed family that draws Chinese well, and then the style sheet. The sheet
 * picks some widgets by object name (btnStart, lblTitle) and labels by a "link" property set to
 * "true", so those names and that property must stay as they are.
 */
#include "gui/shell/app_skin.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace sorvex {
namespace {

// The first installed family of a few that draw Chinese text clearly.
QString ChineseFamily() {
    const QStringList families = QFontDatabase::families();
    // The list order is the order of preference, and the first match wins: with both WenQuanYi
    // Micro Hei and SimSun installed, WenQuanYi Micro Hei is chosen.
    for (const char* name : {"Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
                             "Source Han Sans SC", "PingFang SC", "SimSun"}) {
        if (families.contains(QString::fromUtf8(name))) return QString::fromUtf8(name);
    }
    // An empty result means none is installed, and ApplySkin then keeps the font's current family.
    return QString();
}

constexpr const char* StyleSheet = R"(
QTabWidget::pane { border: 1px solid #b8c7d9; top: -1px; background: #ffffff; }
QTabBar::tab { background: #e4ecf5; border: 1px solid #b8c7d9; padding: 4px 14px;
               margin-right: 2px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
QTabBar::tab:selected { background: #ffffff; border-bottom-color: #ffffff; color: #1d5fa8; }
QTabBar::tab:hover:!selected { background: #f1f6fb; }
QGroupBox { border: 1px solid #c9d6e4; border-radius: 3px; margin-top: 9px; padding-top: 4px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1d5fa8; }
QPushButton { padding: 3px 10px; }
QPushButton#btnStart { font-size: 14pt; font-weight: bold; color: #ffffff;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f8ee0, stop:1 #1d5fa8);
    border: 1px solid #174d88; border-radius: 6px; }
QPushButton#btnStart:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
    stop:0 #57a0ea, stop:1 #2670bf); }
QPushButton#btnStart:disabled { background: #a9b8c9; border-color: #8f9fb1; }
QToolButton:checked { background: #d3e4f7; border: 1px solid #7aa5d6; border-radius: 2px; }
QStatusBar { background: #e4ecf5; border-top: 1px solid #b8c7d9; }
QStatusBar::item { border: none; }
QLabel#lblTitle { background: #f3f7fb; color: #1d5fa8; border-bottom: 1px solid #c9d6e4;
                  padding-left: 4px; }
QLabel[link="true"] { color: #1d5fa8; text-decoration: underline; }
)";

} // namespace

void ApplySkin(QApplication& app) {
    // If Fusion cannot be created, the current style stays, and the palette below starts from that
    // style's standard palette.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf7, 0xfb));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x7c, 0xd0));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    app.setPalette(palette);
    QFont font = app.font();
    if (const QString family = ChineseFamily(); !family.isEmpty()) font.setFamily(family);
    // The 9-point size is set even when no Chinese family was found.
    font.setPointSize(9);
    app.setFont(font);
    // The sheet is applied last; its rules override the palette for the widgets they match.
    app.setStyleSheet(QString::fromUtf8(StyleSheet));
}

} // namespace sorvex
