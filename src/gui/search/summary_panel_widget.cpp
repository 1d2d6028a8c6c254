/*
 * Builds the summary group box and keeps its value labels up to date. The constructor lays out one
 * caption and value label per cell of the panel, keyed by field name, plus a red note about
 * incomplete searches and a line about dropped goods. ShowSummary later rewrites the existing
 * labels' text, tool tips and link styling. Clicking a linked value opens its goods page through
 * the GoodsPageUrl callback, which must be set first (TSearchPage::Bind sets it).
 */
#include "gui/search/summary_panel_widget.h"

#include "gui/widgets/click_label.h"
#include "gui/widgets/help_mark.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shell_open.h"

#include <QGridLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace sorvex {
namespace {

// The widest a value may show; the longest keyword fits its tool tip.
constexpr int kMaxValueWidth = 220;

// The "?" marks beside linked values, by the field they explain.
const std::map<std::string, const char*> HelpMarks = {
    {"LowPrice", "btn1"}, {"LowTop", "btn2"},       {"HighPrice", "btn3"},
    {"HighTop", "btn6"},  {"TopSalePrice", "btn7"},
};

} // namespace

// The layout is built once from the cells SummaryPanelValues gives for empty counts and links, so
// later ShowSummary calls only rewrite labels that already exist; a field not returned here never
// gets a label.
TSummaryPanel::TSummaryPanel(QWidget* parent) : QGroupBox(Q(kSummaryTitle), parent) {
    setObjectName(QStringLiteral("gbSummary"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 14, 12, 12);
    outer->setSpacing(12);
    auto* note = new QLabel(Q(kSummaryNote), this);
    note->setObjectName(QStringLiteral("lblSummaryNote"));
    note->setStyleSheet(QStringLiteral("color: #c0392b;"));
    outer->addWidget(note);
    outcomeNote_ = new QLabel(this);
    outcomeNote_->setObjectName(QStringLiteral("lblOutcomeNote"));
    outcomeNote_->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold;"));
    outcomeNote_->setWordWrap(true); // a long list of problems never widens the window
    outcomeNote_->setVisible(false);
    outer->addWidget(outcomeNote_);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(14);
    for (const TPanelValue& cell : SummaryPanelValues(TCountInfo{}, TLinkInfo{})) {
        auto* caption = new QLabel(Q(cell.Caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each cell column takes two grid columns, caption at Column*2 and value box at
        // Column*2+1, so cell column 2 uses grid columns 4 and 5.
        grid->addWidget(caption, cell.Row, cell.Column * 2);
        auto* value = new TClickLabel(Q(cell.Text), this);
        value->setObjectName(QStringLiteral("lbl") + Q(cell.Field));
        value->setMinimumWidth(56);
        // A long keyword is cut (its tool tip holds it whole) rather than widening the window.
        value->setMaximumWidth(kMaxValueWidth);
        value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        connect(value, &TClickLabel::clicked, this, [this, value] { ValueClick(value); });
        values_[cell.Field] = value;
        auto* box = new QHBoxLayout();
        box->setSpacing(2);
        box->addWidget(value);
        // Only the five fields listed in HelpMarks get a question mark, each named after its
        // entry.
        if (const auto mark = HelpMarks.find(cell.Field); mark != HelpMarks.end()) {
            auto* help = new THelpMark(this);
            help->setObjectName(QString::fromUtf8(mark->second));
            help->setToolTip(Q(kSummaryLinkHint));
            box->addWidget(help);
        }
        box->addStretch(1);
        grid->addLayout(box, cell.Row, cell.Column * 2 + 1);
    }
    // Stretches the odd grid columns 1 to 11, the value columns of cell columns 0 to 5, so spare
    // width goes to values and not to captions.
    for (int c = 1; c < 12; c += 2)
        grid->setColumnStretch(c, 1);
    outer->addLayout(grid);
    lblDropped = new QLabel(this);
    lblDropped->setObjectName(QStringLiteral("lblDropped"));
    lblDropped->setWordWrap(true);
    outer->addWidget(lblDropped);
    outer->addStretch(1);
}

void TSummaryPanel::ShowDropped(const QString& text) { lblDropped->setText(text); }

void TSummaryPanel::ShowSummary(const std::vector<TPanelValue>& values) {
    for (const TPanelValue& v : values) {
        TClickLabel* label = ValueLabel(v.Field);
        if (label == nullptr) continue;
        const QString text = Q(v.Text);
        // Elides to 8 pixels less than the label's maximum width: text wider than 212 pixels ends
        // in an ellipsis, and shorter text comes back unchanged.
        const QString shown =
            label->fontMetrics().elidedText(text, Qt::ElideRight, kMaxValueWidth - 8);
        label->setText(shown);
        const bool link = !v.GoodId.empty();
        // A link's tool tip is its goods id, which ValueClick reads back; a plain value gets the
        // full text only when it was cut, and an empty tip otherwise.
        label->setToolTip(link ? Q(v.GoodId) : (shown != text ? text : QString()));
        label->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        label->setProperty("link", link);
        label->setStyleSheet(link ? QStringLiteral("font-weight: bold; color: #1d5fa8;"
                                                   "text-decoration: underline;")
                                  : QStringLiteral("font-weight: bold;"));
    }
}

void TSummaryPanel::ShowOutcomeNote(const std::string& note) {
    outcomeNote_->setText(Q(note));
    outcomeNote_->setVisible(!note.empty());
}

TClickLabel* TSummaryPanel::ValueLabel(const std::string& field) const {
    const auto it = values_.find(field);
    return it == values_.end() ? nullptr : it->second;
}

void TSummaryPanel::ValueClick(TClickLabel* label) {
    const std::string id = label->toolTip().toStdString();
    // Nothing opens while the tool tip is empty or no address builder has been set.
    if (id.empty() || !GoodsPageUrl) return;
    ShellOpen(GoodsPageUrl(id));
}

} // namespace sorvex
