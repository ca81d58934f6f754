#include "CmdWordRec.h"

#include "CmdLine.h"

QVector<CmdWordRec> controlWords;
QVector<CmdWordRec> commandWords;

void initBatchCmds()
{
    controlWords = {
        {CTRL_FOR, QStringLiteral(":for")},
        {CTRL_NEXT, QStringLiteral(":next")},
        {CTRL_ECHO, QStringLiteral(":echo")},
        {CTRL_REM_START, QStringLiteral(":rem_start")},
        {CTRL_REM_END, QStringLiteral(":rem_end")},
        {CTRL_END, QStringLiteral(":end")},
    };
    commandWords = {
    {0, QStringLiteral("clear_I1_files")},
    {1, QStringLiteral("clear_I0_files")},
    {2, QStringLiteral("set_i1_energy_pattern")},
    {3, QStringLiteral("set_i0_energy_pattern")},
    {4, QStringLiteral("load_I1_files")},
    {5, QStringLiteral("load_I0_files")},
    {6, QStringLiteral("load_I1_files_of_pattern")},
    {7, QStringLiteral("load_I0_files_of_pattern")},
    {8, QStringLiteral("cut_f_i0")},
    {9, QStringLiteral("cut_f_i1")},
    {10, QStringLiteral("cut_l_i0")},
    {11, QStringLiteral("cut_l_i1")},
    {12, QStringLiteral("skip_i0")},
    {13, QStringLiteral("skip_i1")},
    {14, QStringLiteral("show_latest_i0")},
    {15, QStringLiteral("show_latest_i1")},
    {16, QStringLiteral("eng_by_name_i0")},
    {17, QStringLiteral("eng_by_name_i1")},
    {18, QStringLiteral("eng_by_name_reg_exp_i0")},
    {19, QStringLiteral("eng_by_name_reg_exp_i1")},
    {20, QStringLiteral("eng_by_name_factor_i0")},
    {21, QStringLiteral("eng_by_name_factor_i1")},
    {22, QStringLiteral("eng_by_calc_i0")},
    {23, QStringLiteral("eng_by_calc_i1")},
    {24, QStringLiteral("eng_calc_base_i0")},
    {25, QStringLiteral("eng_calc_base_i1")},
    {26, QStringLiteral("eng_calc_delta_i0")},
    {27, QStringLiteral("eng_calc_delta_i1")},
    {28, QStringLiteral("eng_calc_end_i0")},
    {29, QStringLiteral("eng_calc_end_i1")},
    {30, QStringLiteral("eng_calc_num_i0")},
    {31, QStringLiteral("eng_calc_num_i1")},
    {32, QStringLiteral("eng_calc_even_in_eng_i0")},
    {33, QStringLiteral("eng_calc_even_in_eng_i1")},
    {34, QStringLiteral("eng_calc_even_in_deg_i0")},
    {35, QStringLiteral("eng_calc_even_in_deg_i1")},
    {36, QStringLiteral("eng_calc_disp_unit_i0")},
    {37, QStringLiteral("eng_calc_disp_unit_i1")},
    {38, QStringLiteral("eng_by_ref_i0")},
    {39, QStringLiteral("eng_by_ref_i1")},
    {40, QStringLiteral("set_fluo_type")},
    {53, QStringLiteral("scale_reset")},
    {54, QStringLiteral("zoom_in")},
    {55, QStringLiteral("xafs_view_normalize")},
    {56, QStringLiteral("xafs_view_enerugy_correction")},
    {41, QStringLiteral("set_band_w")},
    {42, QStringLiteral("set_band_h")},
    {43, QStringLiteral("select_disp_image")},
    {44, QStringLiteral("seek_image")},
    {45, QStringLiteral("save_image")},
    {46, QStringLiteral("save_image_w_num")},
    {47, QStringLiteral("save_all_images")},
    {48, QStringLiteral("save_data")},
    {49, QStringLiteral("save_data_as_tiff")},
    {50, QStringLiteral("move_position")},
    {52, QStringLiteral("select_region")},
    {51, QStringLiteral("save_spectra")},
    {57, QStringLiteral("analyzer_show_window")},
    {58, QStringLiteral("analyzer_set_LCF_std")},
    {59, QStringLiteral("analyzer_set_LCF_mode")},
    {60, QStringLiteral("analyzer_exec_LCF")},
    {61, QStringLiteral("analyzer_select_image")},
    {62, QStringLiteral("analyzer_select_image_type")},
    {63, QStringLiteral("analyzer_set_ra_energy")},
    {64, QStringLiteral("analyzer_set_ra_factor")},
    {65, QStringLiteral("analyzer_exec_ra")},
    {66, QStringLiteral("analyzer_set_fixed_scale")},
    {67, QStringLiteral("analyzer_set_scale_max")},
    {68, QStringLiteral("analyzer_set_scale_min")},
    {69, QStringLiteral("analyzer_set_dMut_scale_max")},
    {70, QStringLiteral("analyzer_set_dMut_scale_min")},
    {71, QStringLiteral("analyzer_set_ratio_scale_max")},
    {72, QStringLiteral("analyzer_set_ratio_scale_min")},
    {73, QStringLiteral("analyzer_view_normalize")},
    {74, QStringLiteral("analyzer_view_enerugy_correction")},
    {75, QStringLiteral("analyzer_target_elements")},
    {76, QStringLiteral("analyzer_select_analysis_mode")},
    {77, QStringLiteral("analyzer_elems_select_target")},
    {78, QStringLiteral("analyzer_elems_select_show")},
    {79, QStringLiteral("analyzer_elems_set_deVs")},
    {80, QStringLiteral("analyzer_elems_set_corr_th")},
    {81, QStringLiteral("analyzer_elems_select_disp_mode")},
    {82, QStringLiteral("analyzer_elems_set_use")},
    {83, QStringLiteral("analyzer_elems_sort_by_an")},
    {84, QStringLiteral("analyzer_elems_roi")},
    {85, QStringLiteral("analyzer_elems_thdmut")},
    {86, QStringLiteral("analyzer_elems_no_neg")},
    {87, QStringLiteral("analyzer_elems_bg_dMut")},
    {88, QStringLiteral("analyzer_elems_bg_dMutR")},
    {89, QStringLiteral("analyzer_elems_bg_dE")},
    {90, QStringLiteral("analyzer_elems_bg_ROI")},
    {91, QStringLiteral("analyzer_elems_bg_NROI")},
    {92, QStringLiteral("analyzer_exec_elems")},
    {93, QStringLiteral("calib_show_window")},
    {94, QStringLiteral("calib_load_std")},
    {95, QStringLiteral("calib_set_edge_eV")},
    {97, QStringLiteral("calib_load_map")},
    {98, QStringLiteral("calib_clear_map")},
    {96, QStringLiteral("calib_exec")},
    {99, QStringLiteral("calib_save_map")},
    {100, QStringLiteral("saveDataCfg_show_window")},
    {101, QStringLiteral("saveDataCfg_save_as_tiff")},
    {102, QStringLiteral("saveDataCfg_save_as_text")},
    {103, QStringLiteral("saveDataCfg_tiff_fix_scale")},
    {104, QStringLiteral("saveDataCfg_tiff_scale_min")},
    {105, QStringLiteral("saveDataCfg_tiff_scale_max")},
    {106, QStringLiteral("saveDataCfg_tiff_as_analyzed")},
    {107, QStringLiteral("saveDataCfg_text_as_csv")},
    {108, QStringLiteral("saveDataCfg_text_as_ssv")},
    {109, QStringLiteral("saveDataCfg_text_as_xyz")},
    {110, QStringLiteral("saveDataCfg_text_as_vals")},
    {111, QStringLiteral("quit")},
    };
}

// Walks the table as a constant container: two threads may look up at once.
static int lookup(const QVector<CmdWordRec> &table, const QString &word, int absent)
{
    if (word.isEmpty())
        return absent;
    const QString key = word.toUpper();
    for (const CmdWordRec &rec : table) {
        // rec.word.toUpper() == key, without making the upper-case copy:
        // the table's words are ASCII, whose letters map one to one.
        const int n = rec.word.size();
        if (n != key.size())
            continue;
        int i = 0;
        while (i < n && rec.word.at(i).toUpper() == key.at(i))
            ++i;
        if (i == n)
            return rec.code;
    }
    return absent;
}

int lookupControlWord(const CmdLine &cmd)
{
    return lookup(controlWords, cmd.command, CTRL_NONE);
}

int lookupCommandWord(const CmdLine &cmd)
{
    return lookup(commandWords, cmd.command, CMD_NONE);
}
