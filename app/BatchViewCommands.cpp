// Batch commands of the main window's own form, the image display and the
// spectrum plot window, and "quit".
#include <QAbstractButton>

#include "BatchCommands.h"
#include "Body.h"
#include "ImgDispA.h"
#include "Tavrix.h"

namespace {

using C = BatchCommands;

void selectRegion(Body &b, const CmdLine &c)
{
    int x0 = C::intArg(c, 0), y0 = C::intArg(c, 1), x1 = C::intArg(c, 2), y1 = C::intArg(c, 3);
    // A region past the image is clipped to it.
    if (b.imageW > 0 && b.imageH > 0) {
        x0 = qBound(0, x0, b.imageW);
        x1 = qBound(0, x1, b.imageW);
        y0 = qBound(0, y0, b.imageH);
        y1 = qBound(0, y1, b.imageH);
    }
    b.ui.dispA->setSelectedArea(x0, y0, x1, y1);
}

void saveSpectra(Body &b, const CmdLine &c)
{
    const QStringList failed = b.plotWindow->saveData(c.arg(0));
    for (const QString &f : failed)
        b.batchLog(QStringLiteral("Err: %1: cannot write the spectrum file %2\n").arg(c.line, f));
}

} // namespace

void addViewCommands(BatchCommands &t)
{
    t.add(40, [](Body &b, const CmdLine &c) { b.ui.FluoType->setChecked(C::flagArg(c, 0)); return true; });
    // Negative band widths are set as 0.
    t.add(41, [](Body &b, const CmdLine &c) { C::setInt(b.ui.HWidth, std::max(0, C::intArg(c, 0))); return true; });
    t.add(42, [](Body &b, const CmdLine &c) { C::setInt(b.ui.VWidth, std::max(0, C::intArg(c, 0))); return true; });
    t.add(43, [](Body &b, const CmdLine &c) {
        if (QAbstractButton *r = b.viewGroup.button(C::intArg(c, 0)))
            r->setChecked(true);
        return true;
    });
    t.add(44, [](Body &b, const CmdLine &c) { b.seekImage(C::intArg(c, 0)); return true; });
    t.add(50, [](Body &b, const CmdLine &c) {
        b.ui.dispA->setRealMousePos(double(C::intArg(c, 0)), double(C::intArg(c, 1)));
        return true;
    });
    t.add(51, [](Body &b, const CmdLine &c) { saveSpectra(b, c); return true; });
    t.add(52, [](Body &b, const CmdLine &c) { selectRegion(b, c); return true; });
    t.add(53, [](Body &b, const CmdLine &) { b.ui.dispA->resetImageViewWindow(); return true; });
    t.add(54, [](Body &b, const CmdLine &) { b.ui.dispA->setViewWAsSelectedArea(); return true; });
    t.add(55, [](Body &b, const CmdLine &c) { b.plotWindow->Normalized->setChecked(C::flagArg(c, 0)); return true; });
    t.add(56, [](Body &b, const CmdLine &c) { b.plotWindow->ECorrect->setChecked(C::flagArg(c, 0)); return true; });
    // "quit" never finishes: the program ends.
    t.add(111, [](Body &b, const CmdLine &) { emit b.finishing(); return false; });
}
