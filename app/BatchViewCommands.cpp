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
    BatchArgs a(c);
    int x0 = a.integer(0, "X0"), y0 = a.integer(1, "Y0"), x1 = a.integer(2, "X1"), y1 = a.integer(3, "Y1");
    if (!a.ok(b))
        return;
    // A region past the image is clipped to it (one given before the size
    // is known is clipped when a load gives it).
    if (b.imageW > 0 && b.imageH > 0) {
        const QRectF in = ImgDispA::heldInside(QRectF(QPointF(x0, y0), QPointF(x1, y1)), b.imageW, b.imageH);
        x0 = int(in.left());
        x1 = int(in.right());
        y0 = int(in.top());
        y1 = int(in.bottom());
    }
    b.ui.dispA->setSelectedArea(x0, y0, x1, y1);
}

void saveSpectra(Body &b, const CmdLine &c)
{
    QString file;
    if (!C::fileArg(b, c, file))
        return;
    const QStringList failed = b.plotWindow->saveData(file);
    b.batchError(c, failed.join(QLatin1Char('\n')));
}

} // namespace

void addViewCommands(BatchCommands &t)
{
    t.add(40, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, b.ui.FluoType); return true; });
    t.add(41, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, b.ui.HWidth, 0); return true; });
    t.add(42, [](Body &b, const CmdLine &c) { C::intFromArg(b, c, b.ui.VWidth, 0); return true; });
    t.add(43, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const int id = a.integer(0, "ID", 0, b.viewGroup.buttons().size() - 1);
        if (a.ok(b))
            b.viewGroup.button(id)->setChecked(true);
        return true;
    });
    // An image of the series shown (I1 with the data view, else I0).
    t.add(44, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const int images = (b.ui.ShowData->isChecked() ? b.i1Images : b.i0Images).size();
        const int n = a.integer(0, "N");
        if (images == 0)
            a.refuse(0, "N", QStringLiteral("names no image: the series shown is empty"));
        else
            a.integer(0, "N", 0, images - 1);
        if (a.ok(b))
            b.seekImage(n);
        return true;
    });
    t.add(50, [](Body &b, const CmdLine &c) {
        BatchArgs a(c);
        const int x = a.integer(0, "X"), y = a.integer(1, "Y");
        if (a.ok(b))
            b.ui.dispA->setRealMousePos(double(x), double(y));
        return true;
    });
    t.add(51, [](Body &b, const CmdLine &c) { saveSpectra(b, c); return true; });
    t.add(52, [](Body &b, const CmdLine &c) { selectRegion(b, c); return true; });
    t.add(53, [](Body &b, const CmdLine &) { b.ui.dispA->resetImageViewWindow(); return true; });
    t.add(54, [](Body &b, const CmdLine &) { b.ui.dispA->setViewWAsSelectedArea(); return true; });
    t.add(55, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, b.plotWindow->Normalized); return true; });
    t.add(56, [](Body &b, const CmdLine &c) { C::boxFromArg(b, c, b.plotWindow->ECorrect); return true; });
    // "quit" never finishes: the program ends. Should it go on all the same,
    // the statement waits for Stop or a new run.
    t.add(111, [](Body &b, const CmdLine &) {
        b.batchAwait = Body::BatchAwait::Halted;
        emit b.finishing();
        return false;
    });
}
