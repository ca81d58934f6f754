<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ja_JP">
  <context>
    <name>Body</name>
    <message>
      <source>Korvelin</source>
      <translation>Korvelin</translation>
    </message>
    <message>
      <source>Fluo. Type</source>
      <translation>蛍光法</translation>
    </message>
    <message>
      <source>Dark Data</source>
      <translation>ダークデータ</translation>
    </message>
    <message>
      <source>Img. Select :</source>
      <translation>画像選択 :</translation>
    </message>
    <message>
      <source>Data</source>
      <translation>データ</translation>
    </message>
    <message>
      <source>I0</source>
      <translation>I0</translation>
    </message>
    <message>
      <source>Shift</source>
      <translation>シフト</translation>
    </message>
    <message>
      <source>Res. Analysis</source>
      <translation>解析結果</translation>
    </message>
    <message>
      <source>Show Spectrum</source>
      <translation>スペクトル表示</translation>
    </message>
    <message>
      <source>Show Img. Proc.</source>
      <translation>画像処理表示</translation>
    </message>
    <message>
      <source>Show Cali. Ctrl.</source>
      <translation>較正パネル表示</translation>
    </message>
    <message>
      <source>Show Analyzer</source>
      <translation>解析ウィンドウ表示</translation>
    </message>
    <message>
      <source>Save Img/Data</source>
      <translation>画像/データ保存</translation>
    </message>
    <message>
      <source>Save Image</source>
      <translation>画像保存</translation>
    </message>
    <message>
      <source>Save Data</source>
      <translation>データ保存</translation>
    </message>
    <message>
      <source>Cfg.</source>
      <translation>設定</translation>
    </message>
    <message>
      <source>Save Flat Dark</source>
      <translation>フラット/ダーク保存</translation>
    </message>
    <message>
      <source>Save Proc. Data</source>
      <translation>処理データ保存</translation>
    </message>
    <message>
      <source>Save Each Spectrum</source>
      <translation>各点のスペクトル保存</translation>
    </message>
    <message>
      <source>XAFS</source>
      <translation>XAFS</translation>
    </message>
    <message>
      <source>Raw</source>
      <translation>生データ</translation>
    </message>
    <message>
      <source>DeGlitch</source>
      <translation>グリッチ除去</translation>
    </message>
    <message>
      <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch E-Shift Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
      <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Eシフトマップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
      <source>NES</source>
      <translation>NES</translation>
    </message>
    <message>
      <source>Show the deglitched values of the selected map ("de Glitch" makes them)</source>
      <translation>選択マップのグリッチ除去後の値を表示（「グリッチ除去」で作成）</translation>
    </message>
    <message>
      <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Deglitch Selected Map&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
      <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;選択マップのグリッチ除去&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
      <source>de Glitch</source>
      <translation>グリッチ除去</translation>
    </message>
    <message>
      <source>Extra</source>
      <translation>その他</translation>
    </message>
    <message>
      <source>Exec F.A.</source>
      <translation>フーリエ解析実行</translation>
    </message>
    <message>
      <source>xw</source>
      <translation>xw</translation>
    </message>
    <message>
      <source>yw</source>
      <translation>yw</translation>
    </message>
    <message>
      <source>Zoom in</source>
      <translation>拡大</translation>
    </message>
    <message>
      <source>Reset Scale</source>
      <translation>全体表示</translation>
    </message>
    <message>
      <source>Position: </source>
      <translation>位置: </translation>
    </message>
    <message>
      <source>   E-shift from Std.: </source>
      <translation>   標準からのEシフト: </translation>
    </message>
    <message>
      <source>    E-Shift Tbl.: </source>
      <translation>    Eシフト表: </translation>
    </message>
    <message>
      <source>Batch Ctrl.</source>
      <translation>バッチ制御</translation>
    </message>
    <message>
      <source>Chk Vals</source>
      <translation>値確認</translation>
    </message>
    <message>
      <source>Set All</source>
      <translation>全適用</translation>
    </message>
    <message>
      <source>I1 Data</source>
      <translation>I1データ</translation>
    </message>
    <message>
      <source>I0 Data</source>
      <translation>I0データ</translation>
    </message>
    <message>
      <source>Spectrum at the position</source>
      <translation>カーソル位置のスペクトル</translation>
    </message>
  </context>
  <context>
    <name>EngOfFilesSetup</name>
    <message>
      <source>Frame</source>
      <translation>フレーム</translation>
    </message>
    <message>
      <source>Energy Cal. from File Name</source>
      <translation>ファイル名からエネルギー計算</translation>
    </message>
    <message>
      <source>Pattern</source>
      <translation>パターン</translation>
    </message>
    <message>
      <source>{Reg. Exp]</source>
      <translation>{正規表現]</translation>
    </message>
    <message>
      <source>Factor</source>
      <translation>係数</translation>
    </message>
    <message>
      <source>1</source>
      <translation>1</translation>
    </message>
    <message>
      <source>Energy Cal. from File No.</source>
      <translation>ファイル番号からエネルギー計算</translation>
    </message>
    <message>
      <source>Sel. Unit</source>
      <translation>単位選択</translation>
    </message>
    <message>
      <source>eV</source>
      <translation>eV</translation>
    </message>
    <message>
      <source>keV</source>
      <translation>keV</translation>
    </message>
    <message>
      <source>deg</source>
      <translation>deg</translation>
    </message>
    <message>
      <source>Even in</source>
      <translation>等間隔</translation>
    </message>
    <message>
      <source>Energy</source>
      <translation>エネルギー</translation>
    </message>
    <message>
      <source>Angle</source>
      <translation>角度</translation>
    </message>
    <message>
      <source>Start</source>
      <translation>開始</translation>
    </message>
    <message>
      <source>Delta</source>
      <translation>刻み</translation>
    </message>
    <message>
      <source>End</source>
      <translation>終了</translation>
    </message>
    <message>
      <source>Num</source>
      <translation>点数</translation>
    </message>
    <message>
      <source>8000</source>
      <translation>8000</translation>
    </message>
    <message>
      <source>9000</source>
      <translation>9000</translation>
    </message>
    <message>
      <source>1000</source>
      <translation>1000</translation>
    </message>
    <message>
      <source>Energy Cal. from Ref. File</source>
      <translation>参照ファイルからエネルギー計算</translation>
    </message>
    <message>
      <source>Sel.</source>
      <translation>選択</translation>
    </message>
  </context>
  <context>
    <name>SelectDataFiles</name>
    <message>
      <source>SelectDataFiles</source>
      <translation>データファイル選択</translation>
    </message>
    <message>
      <source>Data Select</source>
      <translation>データ選択</translation>
    </message>
    <message>
      <source>New</source>
      <translation>新規</translation>
    </message>
    <message>
      <source>Add</source>
      <translation>追加</translation>
    </message>
    <message>
      <source>Cut F.</source>
      <translation>先頭除外</translation>
    </message>
    <message>
      <source>0</source>
      <translation>0</translation>
    </message>
    <message>
      <source>Skip</source>
      <translation>間引き</translation>
    </message>
    <message>
      <source>1</source>
      <translation>1</translation>
    </message>
    <message>
      <source>Cut L.</source>
      <translation>末尾除外</translation>
    </message>
    <message>
      <source>Show Latest</source>
      <translation>最新を表示</translation>
    </message>
    <message>
      <source>Clear</source>
      <translation>クリア</translation>
    </message>
    <message>
      <source>Eng.</source>
      <translation>エネルギー</translation>
    </message>
    <message>
      <source>Setup</source>
      <translation>設定</translation>
    </message>
  </context>
  <context>
    <name>Tavrix</name>
    <message>
      <source>XAFS</source>
      <translation>XAFS</translation>
    </message>
    <message>
      <source>Normalized</source>
      <translation>規格化</translation>
    </message>
    <message>
      <source>E. Correct</source>
      <translation>E補正</translation>
    </message>
    <message>
      <source>Raw</source>
      <translation>生データ</translation>
    </message>
    <message>
      <source>FFT</source>
      <translation>FFT</translation>
    </message>
    <message>
      <source>Save</source>
      <translation>保存</translation>
    </message>
  </context>
  <context>
    <name>XafsFileSelect</name>
    <message>
      <source>XAFS File Select</source>
      <translation>XAFSファイル選択</translation>
    </message>
    <message>
      <source>Select</source>
      <translation>選択</translation>
    </message>
    <message>
      <source>Clear</source>
      <translation>クリア</translation>
    </message>
  </context>
</TS>