<?xml version='1.0' encoding='utf-8'?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
  <context>
    <name>LCFReference</name>
    <message>
      <source>LCFReference</source>
      <translation>LCF参照</translation>
    </message>
    <message>
      <source>  dE [eV]</source>
      <translation>  dE [eV]</translation>
    </message>
    <message>
      <source>dMut</source>
      <translation>dMut</translation>
    </message>
    <message>
      <source>at</source>
      <translation>位置</translation>
    </message>
    <message>
      <source>[eV]  </source>
      <translation>[eV]  </translation>
    </message>
    <message>
      <source>Victreen</source>
      <translation>Victoreen</translation>
    </message>
    <message>
      <source>[%]  </source>
      <translation>[%]  </translation>
    </message>
    <message>
      <source>mut</source>
      <translation>mut</translation>
    </message>
    <message>
      <source>The background lines come within %1 % of the edge jump at %2 eV: the normalised spectrum runs away there and the fits read it wrong.</source>
      <translation>バックグラウンド線の間隔が %2 eV でエッジジャンプの %1 % まで狭まっています。規格化スペクトルがそこで発散し、フィッティングはそれを誤って読みます。</translation>
    </message>
    <message>
      <source>The background lines cross near %1 eV: the normalised spectrum runs away there and the fits read it wrong.</source>
      <translation>バックグラウンド線が %1 eV 付近で交差しています。規格化スペクトルがそこで発散し、フィッティングはそれを誤って読みます。</translation>
    </message>
    <message>
      <source>The edge jump is 0 or not a number: the spectrum cannot be normalised.</source>
      <translation>エッジジャンプが 0 または数値ではありません。スペクトルを規格化できません。</translation>
    </message>
    <message>
      <source>The spectrum has no edge: its values run from %1 to %2 and its edge jump is %3, so it cannot be normalised.</source>
      <translation>スペクトルにエッジがありません。値は %1 から %2 の範囲で、エッジジャンプは %3 のため、規格化できません。</translation>
    </message>
    <message>
      <source>Straight lines (Victreen unticked) may fit better.</source>
      <translation>直線（Victreen のチェックを外す）の方がよく合う場合があります。</translation>
    </message>
    <message>
      <source>The row takes no part in the fits.</source>
      <translation>この行はフィットに加わりません。</translation>
    </message>
  </context>
  <context>
    <name>Analyzer</name>
    <message>
      <source>Analyzer</source>
      <translation>解析ウィンドウ</translation>
    </message>
    <message>
      <source>LCF / MLCF Analysis</source>
      <translation>LCF / MLCF 解析</translation>
    </message>
    <message>
      <source>Analyze</source>
      <translation>解析実行</translation>
    </message>
    <message>
      <source>Reference Spectra</source>
      <translation>参照スペクトル</translation>
    </message>
    <message>
      <source>Add Ref</source>
      <translation>参照を追加</translation>
    </message>
    <message>
      <source>Show View</source>
      <translation>グラフ表示</translation>
    </message>
    <message>
      <source>Disp. on Time</source>
      <translation>逐次表示</translation>
    </message>
    <message>
      <source>MLCF</source>
      <translation>MLCF</translation>
    </message>
    <message>
      <source>Image Type:</source>
      <translation>画像の種類:</translation>
    </message>
    <message>
      <source>Ratio</source>
      <translation>比率</translation>
    </message>
    <message>
      <source>Max.</source>
      <translation>最大</translation>
    </message>
    <message>
      <source>Min.</source>
      <translation>最小</translation>
    </message>
    <message>
      <source>DMut</source>
      <translation>DMut</translation>
    </message>
    <message>
      <source>Fixed Scale</source>
      <translation>固定スケール</translation>
    </message>
    <message>
      <source>Residual Absorption Analysis</source>
      <translation>残余吸収解析</translation>
    </message>
    <message>
      <source>Res = mut(</source>
      <translation>Res = mut(</translation>
    </message>
    <message>
      <source> [eV])- dmut x</source>
      <translation> [eV])- dmut x</translation>
    </message>
    <message>
      <source>Show dmut</source>
      <translation>dmut表示</translation>
    </message>
    <message>
      <source>Show the Rest</source>
      <translation>残余表示</translation>
    </message>
    <message>
      <source>Show Ratio</source>
      <translation>比率表示</translation>
    </message>
    <message>
      <source>Element Analysis</source>
      <translation>元素解析</translation>
    </message>
    <message>
      <source>Disp. on TIme</source>
      <translation>逐次表示</translation>
    </message>
    <message>
      <source>Target Element Names</source>
      <translation>対象元素名</translation>
    </message>
    <message>
      <source>Sort by A. No.</source>
      <translation>原子番号順</translation>
    </message>
    <message>
      <source>Set STD</source>
      <translation>標準に設定</translation>
    </message>
    <message>
      <source>Correlation</source>
      <translation>相関</translation>
    </message>
    <message>
      <source>Cor. Th.</source>
      <translation>相関閾値</translation>
    </message>
    <message>
      <source>Show Map of</source>
      <translation>表示マップ:</translation>
    </message>
    <message>
      <source>dMut of The Elem.</source>
      <translation>元素のdMut</translation>
    </message>
    <message>
      <source>N. dMut of The Elem.</source>
      <translation>元素の規格化dMut</translation>
    </message>
    <message>
      <source>Cor. Th</source>
      <translation>相関(閾値以上)</translation>
    </message>
    <message>
      <source>Mut+</source>
      <translation>Mut+</translation>
    </message>
    <message>
      <source>Mut-</source>
      <translation>Mut-</translation>
    </message>
    <message>
      <source>dE</source>
      <translation>dE</translation>
    </message>
    <message>
      <source>ROI</source>
      <translation>ROI</translation>
    </message>
    <message>
      <source>N.ROI</source>
      <translation>N.ROI</translation>
    </message>
    <message>
      <source>ReCalc Cor.</source>
      <translation>相関再計算</translation>
    </message>
    <message>
      <source>Select Ref%1</source>
      <translation>参照%1を選択</translation>
    </message>
    <message>
      <source>Analyzing Spectrum</source>
      <translation>解析中のスペクトル</translation>
    </message>
  </context>
</TS>
