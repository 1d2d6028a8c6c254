// The summary panel "最近一次采集统计,这里的统计很有用哦!": the figures of the keyword searched
// last. Values that stand for one goods entry are links to its goods page.
#pragma once

#include "core/parse/summary_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QLabel;

namespace sorvex {

class TClickLabel;

class TSummaryPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TSummaryPanel(QWidget* parent = nullptr);

    // Writes every value; one with a goods id becomes a link (hint = the id, hand cursor,
    // link styling), one without becomes plain text again.
    void ShowSummary(const std::vector<TPanelValue>& values);
    // The note of an incomplete search beside the panel's note (red); hidden when empty.
    void ShowOutcomeNote(const std::string& note);

    // The line about the goods that dropped out since the previous complete search.
    void ShowDropped(const QString& text);
    QLabel* lblDropped = nullptr;

    // The value label of a field (tests read it); nullptr for an unknown name.
    TClickLabel* ValueLabel(const std::string& field) const;

    // Turns a goods id into the goods page address (the address builder of core).
    std::function<std::string(const std::string& goodsId)> GoodsPageUrl;

private:
    void ValueClick(TClickLabel* label);
    std::map<std::string, TClickLabel*> values_;
    QLabel* outcomeNote_ = nullptr;
};

} // namespace sorvex
