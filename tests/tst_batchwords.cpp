/*
 * Checks the batch interpreter's word tables, line parser and loop counter. initBatchCmds fills
 * the control and command tables, and it must run before any lookup. lookupControlWord and
 * lookupCommandWord then give a parsed CmdLine's word its code, which is its index in the table,
 * whatever the case of its letters. CmdLine::parse splits a line into the command word and its
 * arguments. Any warnings it logs are caught by swapping the Qt message handler around the call.
 * LoopRec formats and steps the counter of a ":for" loop.
 */
#include <QtTest>

#include "CmdLine.h"
#include "CmdWordRec.h"
#include "LoopRec.h"

// Filled by collect while it is the installed handler. parse() clears it first, so it holds only
// the messages of one parse call.
static QStringList g_messages;
static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    g_messages << msg;
}

// Every command word by its code, as the batch files write them.
static const char *const kCommandWords[] = {
    "clear_I1_files",
    "clear_I0_files",
    "set_i1_energy_pattern",
    "set_i0_energy_pattern",
    "load_I1_files",
    "load_I0_files",
    "load_I1_files_of_pattern",
    "load_I0_files_of_pattern",
    "cut_f_i0",
    "cut_f_i1",
    "cut_l_i0",
    "cut_l_i1",
    "skip_i0",
    "skip_i1",
    "show_latest_i0",
    "show_latest_i1",
    "eng_by_name_i0",
    "eng_by_name_i1",
    "eng_by_name_reg_exp_i0",
    "eng_by_name_reg_exp_i1",
    "eng_by_name_factor_i0",
    "eng_by_name_factor_i1",
    "eng_by_calc_i0",
    "eng_by_calc_i1",
    "eng_calc_base_i0",
    "eng_calc_base_i1",
    "eng_calc_delta_i0",
    "eng_calc_delta_i1",
    "eng_calc_end_i0",
    "eng_calc_end_i1",
    "eng_calc_num_i0",
    "eng_calc_num_i1",
    "eng_calc_even_in_eng_i0",
    "eng_calc_even_in_eng_i1",
    "eng_calc_even_in_deg_i0",
    "eng_calc_even_in_deg_i1",
    "eng_calc_disp_unit_i0",
    "eng_calc_disp_unit_i1",
    "eng_by_ref_i0",
    "eng_by_ref_i1",
    "set_fluo_type",
    "set_band_w",
    "set_band_h",
    "select_disp_image",
    "seek_image",
    "save_image",
    "save_image_w_num",
    "save_all_images",
    "save_data",
    "save_data_as_tiff",
    "move_position",
    "save_spectra",
    "select_region",
    "scale_reset",
    "zoom_in",
    "xafs_view_normalize",
    "xafs_view_enerugy_correction",
    "analyzer_show_window",
    "analyzer_set_LCF_std",
    "analyzer_set_LCF_mode",
    "analyzer_exec_LCF",
    "analyzer_select_image",
    "analyzer_select_image_type",
    "analyzer_set_ra_energy",
    "analyzer_set_ra_factor",
    "analyzer_exec_ra",
    "analyzer_set_fixed_scale",
    "analyzer_set_scale_max",
    "analyzer_set_scale_min",
    "analyzer_set_dMut_scale_max",
    "analyzer_set_dMut_scale_min",
    "analyzer_set_ratio_scale_max",
    "analyzer_set_ratio_scale_min",
    "analyzer_view_normalize",
    "analyzer_view_enerugy_correction",
    "analyzer_target_elements",
    "analyzer_select_analysis_mode",
    "analyzer_elems_select_target",
    "analyzer_elems_select_show",
    "analyzer_elems_set_deVs",
    "analyzer_elems_set_corr_th",
    "analyzer_elems_select_disp_mode",
    "analyzer_elems_set_use",
    "analyzer_elems_sort_by_an",
    "analyzer_elems_roi",
    "analyzer_elems_thdmut",
    "analyzer_elems_no_neg",
    "analyzer_elems_bg_dMut",
    "analyzer_elems_bg_dMutR",
    "analyzer_elems_bg_dE",
    "analyzer_elems_bg_ROI",
    "analyzer_elems_bg_NROI",
    "analyzer_exec_elems",
    "calib_show_window",
    "calib_load_std",
    "calib_set_edge_eV",
    "calib_exec",
    "calib_load_map",
    "calib_clear_map",
    "calib_save_map",
    "saveDataCfg_show_window",
    "saveDataCfg_save_as_tiff",
    "saveDataCfg_save_as_text",
    "saveDataCfg_tiff_fix_scale",
    "saveDataCfg_tiff_scale_min",
    "saveDataCfg_tiff_scale_max",
    "saveDataCfg_tiff_as_analyzed",
    "saveDataCfg_text_as_csv",
    "saveDataCfg_text_as_ssv",
    "saveDataCfg_text_as_xyz",
    "saveDataCfg_text_as_vals",
    "quit",
};

// Each slot with a _data partner runs once per row that the partner adds.
class TstBatchWords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void words_data();
    void words();
    void absentWords_data();
    void absentWords();
    void tablesComplete();
    void parse_data();
    void parse();
    void argAndClear();
    void counterText_data();
    void counterText();
    void advance_data();
    void advance();
};

void TstBatchWords::initTestCase()
{
    initBatchCmds();
    initBatchCmds(); // a second call must not duplicate rows
}

void TstBatchWords::words_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("command");
    // The position in this array is the control code: ":for" is 0 and ":end" is 5.
    const char *const controls[] = {":for", ":next", ":echo", ":rem_start", ":rem_end", ":end"};
    const int nCommands = int(sizeof(kCommandWords) / sizeof(kCommandWords[0]));
    // Pins the table length. absentWords expects 112, one past the last code, for a word that is
    // not found.
    QCOMPARE(nCommands, 112);
    for (int code = 0; code < 6; code++) {
        const QString w = controls[code];
        // A control word has no command code. Each word is tried as written, in lower case and in
        // upper case.
        QTest::addRow("%s", controls[code]) << w << code << CMD_NONE;
        QTest::addRow("%s lower", controls[code]) << w.toLower() << code << CMD_NONE;
        QTest::addRow("%s upper", controls[code]) << w.toUpper() << code << CMD_NONE;
    }
    for (int code = 0; code < nCommands; code++) {
        const QString w = kCommandWords[code];
        QTest::addRow("%s", kCommandWords[code]) << w << int(CTRL_NONE) << code;
        QTest::addRow("%s lower", kCommandWords[code]) << w.toLower() << int(CTRL_NONE) << code;
        QTest::addRow("%s upper", kCommandWords[code]) << w.toUpper() << int(CTRL_NONE) << code;
    }
    // kCommandWords[44] is "seek_image", so mixed capitals still find that row.
    QTest::newRow("capital initials") << "Seek_Image" << int(CTRL_NONE) << 44;
}

void TstBatchWords::words()
{
    QFETCH(QString, word);
    QFETCH(int, control);
    QFETCH(int, command);
    CmdLine cmd;
    // A trailing argument makes parse split the word off. cmd.command keeps the case as written.
    cmd.parse(word + " arg");
    QCOMPARE(cmd.command, word);
    QCOMPARE(lookupControlWord(cmd), control);
    QCOMPARE(lookupCommandWord(cmd), command);
    QCOMPARE(cmd.isControlWord(), control != CTRL_NONE);
    QCOMPARE(cmd.isCommandWord(), command != CMD_NONE);
    // isControl follows the leading colon alone, whether or not the word is known.
    QCOMPARE(cmd.isControl, word.startsWith(':'));
}

void TstBatchWords::absentWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("isControl");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("unknown colon word") << ":loop" << true;
    QTest::newRow("colon only") << ":" << true;
    QTest::newRow("misspelt") << "seek_images" << false;
    QTest::newRow("prefix") << "seek" << false;
    // Without its colon a control word finds nothing, so the colon counts as part of the word.
    QTest::newRow("word without colon") << "for" << false;
    // A word is matched only as the table spells it.
    QTest::newRow("enerugy corrected") << "xafs_view_energy_correction" << false;
}

void TstBatchWords::absentWords()
{
    QFETCH(QString, word);
    QFETCH(bool, isControl);
    CmdLine cmd;
    // The fields are set by hand rather than through parse, so an empty or colon-only word reaches
    // the lookups unchanged.
    cmd.command = word;
    cmd.isControl = isControl;
    // A word that is not found gives the table size: 6 for controls, 112 for commands.
    QCOMPARE(lookupControlWord(cmd), 6);
    QCOMPARE(lookupCommandWord(cmd), 112);
    QVERIFY(!cmd.isControlWord());
    QVERIFY(!cmd.isCommandWord());
}

void TstBatchWords::tablesComplete()
{
    QCOMPARE(controlWords.size(), 6);
    QCOMPARE(commandWords.size(), 112);
    QSet<int> codes;
    QSet<QString> upper;
    // The sets must also reach 112. That shows no two rows share a code and no two words differ
    // only in case, so a case-insensitive lookup cannot hit two rows.
    for (const CmdWordRec &r : qAsConst(commandWords)) {
        codes.insert(r.code);
        upper.insert(r.word.toUpper());
    }
    QCOMPARE(codes.size(), 112);
    QCOMPARE(upper.size(), 112);
}

void TstBatchWords::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("isControl");
    QTest::addColumn<QString>("warning");
    QTest::newRow("comment after args") << "seek_image 5 # go to five" << "seek_image 5 " << "seek_image"
                                        << QStringList{"5"} << false << "";
    QTest::newRow("comment only") << "# a note" << "" << "" << QStringList() << false << "";
    QTest::newRow("empty") << "" << "" << "" << QStringList() << false << "";
    QTest::newRow("blanks only") << "   " << "   " << "" << QStringList() << false << "";
    QTest::newRow("blanks then comment") << "  # x" << "  " << "" << QStringList() << false << "";
    QTest::newRow("quoted name with blank") << "save_image \"my file.png\" next" << "save_image \"my file.png\" next"
                                            << "save_image" << QStringList{"my file.png", "next"} << false << "";
    // '#' cuts the line before quotes are read. Here "a#b.png" leaves an open quote, so the
    // argument is "a" and exactly one warning is logged.
    QTest::newRow("hash inside quotes") << "save_image \"a#b.png\"" << "save_image \"a" << "save_image"
                                        << QStringList{"a"} << false << "started from quote but not ended";
    // An empty quoted string adds no argument, while the blanks around it still separate words.
    QTest::newRow("empty quotes add nothing") << "zoom_in \"\" 3 \"\"" << "zoom_in \"\" 3 \"\"" << "zoom_in"
                                              << QStringList{"3"} << false << "";
    QTest::newRow("trailing blanks") << "zoom_in 3   " << "zoom_in 3   " << "zoom_in" << QStringList{"3"} << false << "";
    QTest::newRow("tabs") << "\tset_band_w\t7" << "\tset_band_w\t7" << "set_band_w" << QStringList{"7"} << false << "";
    QTest::newRow("control word") << ":FOR i $i 1 3" << ":FOR i $i 1 3" << ":FOR"
                                  << QStringList{"i", "$i", "1", "3"} << true << "";
    // Quotes can hold the command word itself, blanks included. Then "seek_image 5" is the whole
    // command.
    QTest::newRow("quoted command word") << "\"seek_image 5\" 7" << "\"seek_image 5\" 7" << "seek_image 5"
                                         << QStringList{"7"} << false << "";
    QTest::newRow("empty quoted command") << "\"\" x" << "\"\" x" << "" << QStringList{"x"} << false << "";
}

void TstBatchWords::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, command);
    QFETCH(QStringList, args);
    QFETCH(bool, isControl);
    QFETCH(QString, warning);
    CmdLine cmd;
    // Stale values show that parse replaces line, command, args and isControl even for empty text,
    // and leaves rawLine alone.
    cmd.rawLine = "kept";
    cmd.command = "stale";
    cmd.args << "stale";
    cmd.isControl = true;
    g_messages.clear();
    // The old handler comes back before the compares, so a failing check reports through the usual
    // output.
    QtMessageHandler old = qInstallMessageHandler(collect);
    cmd.parse(text);
    qInstallMessageHandler(old);
    QCOMPARE(cmd.rawLine, QString("kept"));
    QCOMPARE(cmd.line, line);
    QCOMPARE(cmd.command, command);
    QCOMPARE(cmd.args, args);
    QCOMPARE(cmd.isControl, isControl);
    if (warning.isEmpty()) {
        QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
    } else {
        QCOMPARE(g_messages.size(), 1);
        QVERIFY2(g_messages.at(0).contains(warning), qPrintable(g_messages.at(0)));
    }
}

void TstBatchWords::argAndClear()
{
    CmdLine cmd;
    QVERIFY(cmd.rawLine.isEmpty() && cmd.line.isEmpty() && cmd.command.isEmpty());
    QVERIFY(cmd.args.isEmpty() && !cmd.isControl);
    // rawLine is set before parse. It survives both parse and clear (see 958).
    cmd.rawLine = ":echo a b \\";
    cmd.parse(":echo a b");
    QCOMPARE(cmd.arg(0), QString("a"));
    QCOMPARE(cmd.arg(1), QString("b"));
    QCOMPARE(cmd.arg(2), QString());
    // An index out of range on either side gives a null QString.
    QCOMPARE(cmd.arg(-1), QString());
    // A copy is independent of the original.
    CmdLine copy = cmd;
    copy.args[0] = "z";
    QCOMPARE(cmd.arg(0), QString("a"));
    cmd.clear();
    QVERIFY(cmd.line.isEmpty() && cmd.command.isEmpty() && cmd.args.isEmpty() && !cmd.isControl);
    QCOMPARE(cmd.rawLine, QString(":echo a b \\"));
    // Carrying CmdLine in a QVariant needs it declared as a metatype. The variant holds the
    // changed copy, so arg(0) is "z".
    QVariant v = QVariant::fromValue(copy);
    QCOMPARE(v.value<CmdLine>().arg(0), QString("z"));
}

void TstBatchWords::counterText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("g");
    QTest::addColumn<QString>("text");
    // Zeros pad to the length of start only when start begins with '0' and has more than one
    // digit. The sign counts in that width and the zeros go after it: "000" with -1 gives "-01",
    // and "0100" with 99 gives "0099".
    QTest::newRow("no padding") << "1" << 7 << "7";
    QTest::newRow("single zero start") << "0" << 7 << "7";
    QTest::newRow("padded") << "001" << 7 << "007";
    QTest::newRow("as long as start") << "09" << 10 << "10";
    QTest::newRow("longer than start") << "09" << 100 << "100";
    QTest::newRow("four digits") << "0100" << 99 << "0099";
    QTest::newRow("start without zero") << "10" << 9 << "9";
    QTest::newRow("negative padded after sign") << "000" << -1 << "-01";
    QTest::newRow("negative as long") << "00" << -1 << "-1";
}

void TstBatchWords::counterText()
{
    QFETCH(QString, start);
    QFETCH(int, g);
    QFETCH(QString, text);
    LoopRec loop;
    loop.start = start;
    // Of the loop fields, only start is set here.
    QCOMPARE(loop.counterText(g), text);
}

void TstBatchWords::advance_data()
{
    // Each row: the loop values, then the values of current the loop takes
    // after its definition until it ends.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("values");
    // An empty, zero or non-numeric step counts as one. The direction comes from start against
    // end: 5 to 1 by 2 gives 5, 3, 1. A value past end stops the loop, so 1 to 6 by 2 stops after
    // 5.
    QTest::newRow("up") << "1" << "3" << "" << QStringList{"1", "2", "3"};
    QTest::newRow("down step 2") << "5" << "1" << "2" << QStringList{"5", "3", "1"};
    QTest::newRow("up step past end") << "1" << "6" << "2" << QStringList{"1", "3", "5"};
    QTest::newRow("zero step is one") << "1" << "3" << "0" << QStringList{"1", "2", "3"};
    QTest::newRow("step text no number") << "1" << "2" << "x" << QStringList{"1", "2"};
    QTest::newRow("start equals end") << "4" << "4" << "" << QStringList{"4"};
    QTest::newRow("empty values") << "" << "" << "" << QStringList{""};
    QTest::newRow("padded down") << "0100" << "0098" << "" << QStringList{"0100", "0099", "0098"};
    // A negative step ends the loop after its first value, whichever way start and end lie.
    QTest::newRow("negative step up") << "1" << "3" << "-1" << QStringList{"1"};
    QTest::newRow("negative step down") << "3" << "1" << "-1" << QStringList{"3"};
    QTest::newRow("negative step equal") << "2" << "2" << "-2" << QStringList{"2"};
    // A next value beyond int range ends the loop instead of wrapping: 2147483646 + 5 would
    // overflow.
    QTest::newRow("up to int max") << "2147483646" << "2147483647" << "5" << QStringList{"2147483646"};
    QTest::newRow("down to int min") << "-2147483647" << "-2147483648" << "1000"
                                     << QStringList{"-2147483647"};
}

void TstBatchWords::advance()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, step);
    QFETCH(QStringList, values);
    LoopRec loop;
    loop.start = start;
    loop.end = end;
    loop.step = step;
    loop.current = start;
    // forLine 3 and exit 9 are just distinct numbers. advance returns forLine while another value
    // follows, otherwise the line it is given.
    loop.forLine = 3;
    QStringList seen{loop.current};
    // The guard makes a loop that never ends fail the compare instead of hanging.
    for (int guard = 0; guard < 1000; guard++) {
        const int next = loop.advance(9);
        if (next == 9)
            break;
        QCOMPARE(next, 3);
        seen << loop.current;
    }
    QCOMPARE(seen, values);
    // Expected true only for a negative step. toInt gives 0 for "" and "x".
    QCOMPARE(loop.stepRunsAgainstDirection(), step.toInt() < 0);
}

QTEST_GUILESS_MAIN(TstBatchWords)
#include "tst_batchwords.moc"
