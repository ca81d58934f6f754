/*
 * Holds the batch language's two word tables and answers the questions asked of them: which code a
 * statement's command word has, and how many arguments a command reads. initBatchCmds() must run
 * first; until it does, both tables are empty and every lookup gives the "none" code.
 * lookupControlWord and lookupCommandWord share one case-insensitive scan that compares lengths
 * first and then characters. commandArgCount scans by code rather than by position, because the
 * command table is not ordered by code.
 */
#include "CmdWordRec.h"

#include "CmdLine.h"

// Global and empty until initBatchCmds() assigns it, so a lookup made earlier finds nothing and
// returns CTRL_NONE.
QVector<CmdWordRec> controlWords;
// Like controlWords, empty before initBatchCmds(); a lookup made then returns CMD_NONE, and
// commandArgCount returns ANY_ARGS.
QVector<CmdWordRec> commandWords;

// Assigning whole lists replaces the previous contents, so calling this again leaves the same
// tables rather than duplicated entries.
void initBatchCmds()
{
    // Every control word takes ANY_ARGS, so commandArgCount is never used to limit a control
    // statement's arguments.
    controlWords = {
        {CTRL_FOR, QStringLiteral(":for"), ANY_ARGS},
        {CTRL_NEXT, QStringLiteral(":next"), ANY_ARGS},
        {CTRL_ECHO, QStringLiteral(":echo"), ANY_ARGS},
        {CTRL_REM_START, QStringLiteral(":rem_start"), ANY_ARGS},
        {CTRL_REM_END, QStringLiteral(":rem_end"), ANY_ARGS},
        {CTRL_END, QStringLiteral(":end"), ANY_ARGS},
    };
    // Codes 0 to 111 each appear once, but not always in table order: 53–56 come before 41, 52
    // before 51, and 97 and 98 before 96. The position of an entry is therefore not its code. The
    // third field is the number of arguments read, for example 5 for analyzer_set_LCF_std.
    commandWords = {
    {0, QStringLiteral("clear_I1_files"), 0},
    {1, QStringLiteral("clear_I0_files"), 0},
    {2, QStringLiteral("set_i1_energy_pattern"), 1},
    {3, QStringLiteral("set_i0_energy_pattern"), 1},
    {4, QStringLiteral("load_I1_files"), ANY_ARGS},
    {5, QStringLiteral("load_I0_files"), ANY_ARGS},
    {6, QStringLiteral("load_I1_files_of_pattern"), ANY_ARGS},
    {7, QStringLiteral("load_I0_files_of_pattern"), ANY_ARGS},
    {8, QStringLiteral("cut_f_i0"), 1},
    {9, QStringLiteral("cut_f_i1"), 1},
    {10, QStringLiteral("cut_l_i0"), 1},
    {11, QStringLiteral("cut_l_i1"), 1},
    {12, QStringLiteral("skip_i0"), 1},
    {13, QStringLiteral("skip_i1"), 1},
    {14, QStringLiteral("show_latest_i0"), 1},
    {15, QStringLiteral("show_latest_i1"), 1},
    {16, QStringLiteral("eng_by_name_i0"), 0},
    {17, QStringLiteral("eng_by_name_i1"), 0},
    {18, QStringLiteral("eng_by_name_reg_exp_i0"), 1},
    {19, QStringLiteral("eng_by_name_reg_exp_i1"), 1},
    {20, QStringLiteral("eng_by_name_factor_i0"), 1},
    {21, QStringLiteral("eng_by_name_factor_i1"), 1},
    {22, QStringLiteral("eng_by_calc_i0"), 1},
    {23, QStringLiteral("eng_by_calc_i1"), 1},
    {24, QStringLiteral("eng_calc_base_i0"), 1},
    {25, QStringLiteral("eng_calc_base_i1"), 1},
    {26, QStringLiteral("eng_calc_delta_i0"), 1},
    {27, QStringLiteral("eng_calc_delta_i1"), 1},
    {28, QStringLiteral("eng_calc_end_i0"), 1},
    {29, QStringLiteral("eng_calc_end_i1"), 1},
    {30, QStringLiteral("eng_calc_num_i0"), 1},
    {31, QStringLiteral("eng_calc_num_i1"), 1},
    {32, QStringLiteral("eng_calc_even_in_eng_i0"), 1},
    {33, QStringLiteral("eng_calc_even_in_eng_i1"), 1},
    {34, QStringLiteral("eng_calc_even_in_deg_i0"), 1},
    {35, QStringLiteral("eng_calc_even_in_deg_i1"), 1},
    {36, QStringLiteral("eng_calc_disp_unit_i0"), 1},
    {37, QStringLiteral("eng_calc_disp_unit_i1"), 1},
    {38, QStringLiteral("eng_by_ref_i0"), 1},
    {39, QStringLiteral("eng_by_ref_i1"), 1},
    {40, QStringLiteral("set_fluo_type"), 1},
    {53, QStringLiteral("scale_reset"), 0},
    {54, QStringLiteral("zoom_in"), 0},
    {55, QStringLiteral("xafs_view_normalize"), 1},
    {56, QStringLiteral("xafs_view_enerugy_correction"), 1},
    {41, QStringLiteral("set_band_w"), 1},
    {42, QStringLiteral("set_band_h"), 1},
    {43, QStringLiteral("select_disp_image"), 1},
    {44, QStringLiteral("seek_image"), 1},
    {45, QStringLiteral("save_image"), 1},
    {46, QStringLiteral("save_image_w_num"), 2},
    {47, QStringLiteral("save_all_images"), 1},
    {48, QStringLiteral("save_data"), 1},
    {49, QStringLiteral("save_data_as_tiff"), 1},
    {50, QStringLiteral("move_position"), 2},
    {52, QStringLiteral("select_region"), 4},
    {51, QStringLiteral("save_spectra"), 1},
    {57, QStringLiteral("analyzer_show_window"), 0},
    {58, QStringLiteral("analyzer_set_LCF_std"), 5},
    {59, QStringLiteral("analyzer_set_LCF_mode"), 1},
    {60, QStringLiteral("analyzer_exec_LCF"), 0},
    {61, QStringLiteral("analyzer_select_image"), 1},
    {62, QStringLiteral("analyzer_select_image_type"), 1},
    {63, QStringLiteral("analyzer_set_ra_energy"), 1},
    {64, QStringLiteral("analyzer_set_ra_factor"), 1},
    {65, QStringLiteral("analyzer_exec_ra"), 0},
    {66, QStringLiteral("analyzer_set_fixed_scale"), 1},
    {67, QStringLiteral("analyzer_set_scale_max"), 1},
    {68, QStringLiteral("analyzer_set_scale_min"), 1},
    {69, QStringLiteral("analyzer_set_dMut_scale_max"), 1},
    {70, QStringLiteral("analyzer_set_dMut_scale_min"), 1},
    {71, QStringLiteral("analyzer_set_ratio_scale_max"), 1},
    {72, QStringLiteral("analyzer_set_ratio_scale_min"), 1},
    {73, QStringLiteral("analyzer_view_normalize"), 1},
    {74, QStringLiteral("analyzer_view_enerugy_correction"), 1},
    {75, QStringLiteral("analyzer_target_elements"), 1},
    {76, QStringLiteral("analyzer_select_analysis_mode"), 1},
    {77, QStringLiteral("analyzer_elems_select_target"), 1},
    {78, QStringLiteral("analyzer_elems_select_show"), 1},
    {79, QStringLiteral("analyzer_elems_set_deVs"), 1},
    {80, QStringLiteral("analyzer_elems_set_corr_th"), 1},
    {81, QStringLiteral("analyzer_elems_select_disp_mode"), 1},
    {82, QStringLiteral("analyzer_elems_set_use"), 2},
    {83, QStringLiteral("analyzer_elems_sort_by_an"), 1},
    {84, QStringLiteral("analyzer_elems_roi"), 3},
    {85, QStringLiteral("analyzer_elems_thdmut"), 2},
    {86, QStringLiteral("analyzer_elems_no_neg"), 2},
    {87, QStringLiteral("analyzer_elems_bg_dMut"), 2},
    {88, QStringLiteral("analyzer_elems_bg_dMutR"), 2},
    {89, QStringLiteral("analyzer_elems_bg_dE"), 2},
    {90, QStringLiteral("analyzer_elems_bg_ROI"), 2},
    {91, QStringLiteral("analyzer_elems_bg_NROI"), 2},
    {92, QStringLiteral("analyzer_exec_elems"), 0},
    {93, QStringLiteral("calib_show_window"), 0},
    {94, QStringLiteral("calib_load_std"), 1},
    {95, QStringLiteral("calib_set_edge_eV"), 1},
    {97, QStringLiteral("calib_load_map"), 1},
    {98, QStringLiteral("calib_clear_map"), 0},
    {96, QStringLiteral("calib_exec"), 0},
    {99, QStringLiteral("calib_save_map"), 1},
    {100, QStringLiteral("saveDataCfg_show_window"), 0},
    {101, QStringLiteral("saveDataCfg_save_as_tiff"), 0},
    {102, QStringLiteral("saveDataCfg_save_as_text"), 0},
    {103, QStringLiteral("saveDataCfg_tiff_fix_scale"), 1},
    {104, QStringLiteral("saveDataCfg_tiff_scale_min"), 1},
    {105, QStringLiteral("saveDataCfg_tiff_scale_max"), 1},
    {106, QStringLiteral("saveDataCfg_tiff_as_analyzed"), 1},
    {107, QStringLiteral("saveDataCfg_text_as_csv"), 0},
    {108, QStringLiteral("saveDataCfg_text_as_ssv"), 0},
    {109, QStringLiteral("saveDataCfg_text_as_xyz"), 0},
    {110, QStringLiteral("saveDataCfg_text_as_vals"), 0},
    {111, QStringLiteral("quit"), 0},
    };
}

// Walks the table as a constant container: two threads may look up at once.
static int lookup(const QVector<CmdWordRec> &table, const QString &word, int absent)
{
    // An empty command word, as left by a blank or comment-only line, matches nothing without
    // scanning the table.
    if (word.isEmpty())
        return absent;
    // The key is upper-cased once. Only the table side is upper-cased per character, for example
    // "Load_i1_FILES" becomes "LOAD_I1_FILES" and matches "load_I1_files", giving code 4.
    const QString key = word.toUpper();
    // The scan goes in table order, so if a word appeared twice, the first entry's code would be
    // returned.
    for (const CmdWordRec &rec : table) {
        // rec.word.toUpper() == key, without making the upper-case copy:
        // the table's words are ASCII, whose letters map one to one.
        const int n = rec.word.size();
        // Words of a different length cannot match, so most entries are rejected here before any
        // character is compared.
        if (n != key.size())
            continue;
        int i = 0;
        // The loop stops at the first character that differs; i reaches n only when every
        // character matched.
        while (i < n && rec.word.at(i).toUpper() == key.at(i))
            ++i;
        if (i == n)
            return rec.code;
    }
    // The caller chooses what "absent" means, so one scan serves both tables with their own "none"
    // codes.
    return absent;
}

int lookupControlWord(const CmdLine &cmd)
{
    // CTRL_NONE is 6, one past the last control code, so it cannot be mistaken for a real word.
    return lookup(controlWords, cmd.command, CTRL_NONE);
}

int lookupCommandWord(const CmdLine &cmd)
{
    // CMD_NONE is 112, one past the highest command code (111).
    return lookup(commandWords, cmd.command, CMD_NONE);
}

int commandArgCount(int code)
{
    // qAsConst keeps the loop from detaching the shared global vector. The linear scan is needed
    // because codes are not table positions.
    for (const CmdWordRec &rec : qAsConst(commandWords))
        if (rec.code == code)
            return rec.args;
    // An unknown code, including CMD_NONE, is treated like a word that reads any number of
    // arguments.
    return ANY_ARGS;
}
