/*
 * Starts the windowed program once per fuzz process and reads grids as a person would see them.
 * IniciaJanelas must run, from LLVMFuzzerInitialize, before a target touches the windows, and
 * LeGrade sums the text lengths of the titles and cells.
 */
#include "FuzzJanelas.h"

#include "app/UAplicacao.h"
#include "common/UDialogos.h"
#include "ui/UMemTableModel.h"

#include <QApplication>

namespace Fuzz {

void IniciaJanelas()
{
    if (!PreparaProcesso())
        return;
    // Static, since QApplication keeps argc and argv by reference for its whole life.
    static int argc = 1;
    static char nome[] = "zelvo-fuzz";
    static char* argv[] = { nome, nullptr };
    // Lives until the process ends; libFuzzer leaves through exit().
    static auto* aplicacao = new QApplication(argc, argv);
    Q_UNUSED(aplicacao);
    DefineRegiao();
    SeamDialogos::Ativa();
    CriaJanelas();
}

qsizetype LeGrade(const TMemTableModel& modelo)
{
    qsizetype total = 0;
    for (int c = 0; c < modelo.columnCount(); ++c)
        total += modelo.headerData(c, Qt::Horizontal).toString().size();
    for (int l = 0; l < modelo.rowCount(); ++l) {
        for (int c = 0; c < modelo.columnCount(); ++c) {
            const QModelIndex i = modelo.index(l, c);
            total += modelo.data(i, Qt::DisplayRole).toString().size();
            total += modelo.data(i, Qt::EditRole).toString().size();
        }
    }
    return total;
}

} // namespace Fuzz
