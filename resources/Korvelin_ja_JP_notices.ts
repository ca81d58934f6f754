<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ja_JP">
  <context>
    <name>Notice</name>
    <message>
      <source>Korvelin</source>
      <translation>Korvelin</translation>
    </message>
    <message>
      <source>No reason was given.</source>
      <translation>理由は示されていません。</translation>
    </message>
  </context>
  <context>
    <name>Body</name>
    <message>
      <source>The LCF/MLCF scan was not started.</source>
      <translation>LCF/MLCF スキャンを開始できませんでした。</translation>
    </message>
    <message>
      <source>The element scan was not started.</source>
      <translation>元素スキャンを開始できませんでした。</translation>
    </message>
    <message>
      <source>The residual-absorption maps were not computed.</source>
      <translation>残留吸収マップを計算できませんでした。</translation>
    </message>
    <message>
      <source>The Fourier correlation was not computed.</source>
      <translation>フーリエ相関を計算できませんでした。</translation>
    </message>
    <message>
      <source>Nothing was loaded into the %1 series.</source>
      <translation>%1 シリーズには何も読み込まれませんでした。</translation>
    </message>
    <message>
      <source>Images were left out of the %1 series.</source>
      <translation>%1 シリーズから除外された画像があります。</translation>
    </message>
    <message>
      <source>The %1 images do not match the %2 images in size.</source>
      <translation>%1 画像の大きさが %2 画像と一致しません。</translation>
    </message>
    <message>
      <source>Image files of the %1 series could not be read.</source>
      <translation>%1 シリーズの画像ファイルに読み込めないものがありました。</translation>
    </message>
    <message>
      <source>The energies of the %1 series do not ascend.</source>
      <translation>%1 シリーズのエネルギーが昇順になっていません。</translation>
    </message>
    <message>
      <source>The energies of the %1 series are read from part of a number.</source>
      <translation>%1 シリーズのエネルギーが数値の一部から読み取られています。</translation>
    </message>
    <message>
      <source>Every image of the %1 series has the same energy.</source>
      <translation>%1 シリーズのすべての画像が同じエネルギーです。</translation>
    </message>
    <message>
      <source>The pattern finds no energy in names of the %1 series.</source>
      <translation>%1 シリーズのファイル名の中に、パターンでエネルギーが見つからないものがあります。</translation>
    </message>
    <message>
      <source>The energies of the %1 series follow the file order, not the numbers in the names.</source>
      <translation>%1 シリーズのエネルギーはファイル名の番号ではなくファイルの並び順に従っています。</translation>
    </message>
    <message>
      <source>The picture was not saved.</source>
      <translation>画像を保存できませんでした。</translation>
    </message>
    <message>
      <source>The result map was not saved.</source>
      <translation>結果マップを保存できませんでした。</translation>
    </message>
    <message>
      <source>The flat and dark images were not saved.</source>
      <translation>フラット画像とダーク画像を保存できませんでした。</translation>
    </message>
    <message>
      <source>The spectra were not saved.</source>
      <translation>スペクトルを保存できませんでした。</translation>
    </message>
    <message>
      <source>The energy-shift map was not saved.</source>
      <translation>エネルギーシフトマップを保存できませんでした。</translation>
    </message>
    <message>
      <source>The energy-shift map was not loaded.</source>
      <translation>エネルギーシフトマップを読み込めませんでした。</translation>
    </message>
    <message>
      <source>The calibration was not run.</source>
      <translation>エネルギー較正を実行できませんでした。</translation>
    </message>
    <message>
      <source>The standard&apos;s edge lies outside the energies of the series.</source>
      <translation>標準スペクトルの吸収端が画像系列のエネルギー範囲の外にあります。</translation>
    </message>
    <message>
      <source>The reference scan file has too few energies for the series.</source>
      <translation>参照スキャンファイルのエネルギーが系列の画像の数に足りません。</translation>
    </message>
  </context>
  <context>
    <name>EOFSetup</name>
    <message>
      <source>The reference scan file was not read.</source>
      <translation>参照スキャンファイルを読み込めませんでした。</translation>
    </message>
    <message>
      <source>Not a regular expression: %1. Files get their energy by the pattern %2.</source>
      <translation>正規表現ではありません: %1。ファイルのエネルギーはパターン %2 で求めます。</translation>
    </message>
    <message>
      <source>Not a number of steps: %1. Files get their energy by %2 steps.</source>
      <translation>ステップ数ではありません: %1。ファイルのエネルギーは %2 ステップで求めます。</translation>
    </message>
  </context>
  <context>
    <name>BatchCtrl</name>
    <message>
      <source>The batch file was not saved.</source>
      <translation>バッチファイルを保存できませんでした。</translation>
    </message>
    <message>
      <source>The batch file was not loaded.</source>
      <translation>バッチファイルを読み込めませんでした。</translation>
    </message>
  </context>
  <context>
    <name>Tavrix</name>
    <message>
      <source>The spectra of the plot were not saved.</source>
      <translation>プロットのスペクトルを保存できませんでした。</translation>
    </message>
  </context>
  <context>
    <name>LCFReference</name>
    <message>
      <source>The reference spectrum was not loaded.</source>
      <translation>参照スペクトルを読み込めませんでした。</translation>
    </message>
  </context>
  <context>
    <name>CalibCtrl</name>
    <message>
      <source>The standard spectrum was not loaded.</source>
      <translation>標準スペクトルを読み込めませんでした。</translation>
    </message>
    <message>
      <source>it has no edge to calibrate against: its values run from %1 to %2 and its edge jump is %3</source>
      <translation>較正の基準となる吸収端がありません：値は %1 から %2 まで、エッジジャンプは %3 です</translation>
    </message>
    <message>
      <source>its absorption falls through the edge: a standard must rise through its edge to calibrate against</source>
      <translation>吸収端で吸収が減少しています：較正の標準は吸収端で吸収が増加するものでなければなりません</translation>
    </message>
  </context>
</TS>
