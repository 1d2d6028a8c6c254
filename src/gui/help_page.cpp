/*
 * Builds the help tab. A row holds the update button, pushed left by a stretch, and below it a
 * text browser takes the rest of the height and shows the bundled help.
 */
#include "gui/help_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace sorvex {
namespace {

// Shown when no help address is configured.
constexpr const char* BundledHelp = R"(
<h2 style="color:#1d5fa8">使用帮助</h2>
<p><b>开始搜索</b>：保存旺旺名和关键字，然后逐页搜索，找出你的宝贝排在哪里。</p>
<p><b>停止搜索</b>：当前这一页取完后停止；已经记下的排名都会保存。</p>
<p><b>保存关键字 / 删除关键字</b>：管理要监控的“旺旺名 + 关键字”。</p>
<p><b>只搜索前 N 页</b>：每个关键字最多翻几页；“最大值”表示翻到淘宝给出的最后一页（最多 100 页）。</p>
<p><b>自动搜索</b>：勾选后定时自动搜索，两次搜索之间相隔“间隔分钟”里的分钟数（1 到 1500，默认 10），旁边显示下次搜索的时间。</p>
<p><b>同步浏览器结果</b>：读取浏览器当前所在的淘宝结果集，使搜索结果与你在浏览器里看到的一致。
需要先把浏览器的 Cookie 导出到程序目录下的 cookies.txt。</p>
<p>程序的设置保存在程序目录的 sorvex.ini 中，排名记录保存在 ZoroVuzV3.db 中。</p>
)";

} // namespace

THelpPage::THelpPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsHelp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* strip = new QHBoxLayout();
    btnCheckUpdate = new QPushButton(QStringLiteral("检查更新"), this);
    btnCheckUpdate->setObjectName(QStringLiteral("btnCheckUpdate"));
    strip->addWidget(btnCheckUpdate);
    strip->addStretch(1);
    layout->addLayout(strip);
    embdwbHelp = new QTextBrowser(this);
    embdwbHelp->setObjectName(QStringLiteral("embdwbHelp"));
    // A link in the help opens in the system's browser instead of inside the page.
    embdwbHelp->setOpenExternalLinks(true);
    embdwbHelp->setHtml(QString::fromUtf8(BundledHelp));
    // Stretch factor 1 gives the browser all spare height, while the button row keeps its own
    // size.
    layout->addWidget(embdwbHelp, 1);
}

} // namespace sorvex
