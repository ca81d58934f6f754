// The main window's analysis window: its creation and its button.
#include "Body.h"

#include "Analyzer.h"

void Body::setupAnalyzer()
{
    analyzer = new Analyzer;
    connect(ui.ShowAnalyzer, &QPushButton::clicked, analyzer, &Analyzer::show);
    analysisRunning = false;
}
