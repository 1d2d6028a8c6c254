/*
 * Shows the fixed usage notes as read-only rich text. The HTML in Notes is decoded from UTF-8 and
 * loaded once into a text browser that fills the page. The notes walk through first use, reading
 * results, batch and automatic searches, history analysis and caveats. They are plain prose, and
 * nothing here checks them against how the program behaves.
 */
#include "gui/maker/foreword_page.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace sorvex {
namespace {

// fromUtf8 below reads these bytes as UTF-8, so the source file must stay UTF-8 encoded or the
// Chinese text will garble.
constexpr const char* Notes = R"(
<h2 style="color:#1d5fa8">使用前必看</h2>
<p>本软件替你像一位第一次来的买家那样，在淘宝搜索你关心的关键字，一页一页地翻，找出你的宝贝排在第几页、第几位，
并把每一次看到的排名记在本机的数据库里。数据只保存在你的电脑上，不会上传。</p>
<h3>一、第一次使用</h3>
<ol>
<li>打开“第一步&gt;&gt;采集排名数据”页。</li>
<li>在“旺旺:”框里输入你店铺的<b>旺旺名</b>（就是搜索结果里宝贝旁边显示的掌柜名，大小写不限）。</li>
<li>在关键字框里输入买家会搜索的<b>关键字</b>，例如“手卷钢琴”。</li>
<li>在“只搜索前 … 页”里选要翻多少页。页数越多越慢：每一页至少间隔 1.5 秒，这是为了不给淘宝造成压力，也避免被当成机器访问。</li>
<li>点“保存关键字”，这一组旺旺名和关键字就被记住了，下次启动会自动出现在下拉框里。</li>
<li>点<b>开始搜索</b>。搜索时窗口可以照常使用，底部状态栏显示正在搜第几个关键字、第几页。</li>
</ol>
<h3>二、看结果</h3>
<ul>
<li><b>排名列表</b>：列出搜到的你的宝贝（页码、排名、价格、销量等）。双击一行可以在浏览器里打开宝贝；右键可以打开关键字的搜索页或复制链接。</li>
<li>勾选“搜索时显示同行”后，列表里也会显示同行的宝贝，方便对比价格和销量。</li>
<li><b>概要信息</b>：最近一个关键字的统计——你的宝贝数、最高和最低排名、销量占比、全网最低价和最高价、销量冠军。带下划线的数字可以点击，直接查看对应的宝贝。</li>
<li>每个关键字搜完后，屏幕右下角会弹出一个小提醒，告诉你有几款宝贝在前几页被展示。</li>
</ul>
<h3>三、批量和自动监控</h3>
<ul>
<li>“采集全部关键字”：一次搜索当前旺旺名下保存的所有关键字。</li>
<li>“采集全部旺旺”：一次搜索所有旺旺名的所有关键字，每个旺旺名的宝贝都会被记录。</li>
<li>勾选底部的“自动搜索”，软件会每隔一段时间自己搜索一遍；配合“开机自动启动”，电脑开着就能一直监控排名的变化。</li>
</ul>
<h3>四、分析历史</h3>
<p>在“第二步&gt;&gt;分析历史排名”页，可以按日期、关键字、旺旺名、宝贝、页码等条件查看以前记录下来的排名，
看出调整标题、价格或上下架时间之后排名是变好还是变差。不需要的旧记录可以在那里删除。</p>
<h3>五、注意事项</h3>
<ul>
<li>排名会因地区、时间、买家账号和淘宝的结果集不同而有差别，这里的排名是“一个新买家”看到的排名。</li>
<li>网络不通或某一页取不到时，软件会跳过这一页继续，不会弹出错误。</li>
<li>同一台电脑上只能运行一个本软件；再次启动时会提示它已经在运行。</li>
<li>删除关键字时，旺旺名和关键字要和保存时完全一致（保存时会自动转成小写并去掉首尾空格）。</li>
</ul>
)";

} // namespace

TForewordPage::TForewordPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tsForeword"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* notes = new QTextBrowser(this);
    notes->setObjectName(QStringLiteral("reForeword"));
    notes->setReadOnly(true);
    // Links are not followed, so clicking one leaves the notes in place instead of navigating
    // away.
    notes->setOpenLinks(false);
    // The scroll bar is always shown, so the text width does not change as the notes load or the
    // window is resized.
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setHtml(QString::fromUtf8(Notes));
    layout->addWidget(notes);
}

} // namespace sorvex
