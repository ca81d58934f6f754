<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ja_JP">
  <context>
    <name>SaveDataCfg</name>
    <message>
      <source>Save Data Configuration</source>
      <translation>データ保存設定</translation>
    </message>
    <message>
      <source>Save as Tiff</source>
      <translation>Tiff で保存</translation>
    </message>
    <message>
      <source>Save as Text data</source>
      <translation>テキストデータで保存</translation>
    </message>
    <message>
      <source>Fixed Scale</source>
      <translation>固定スケール</translation>
    </message>
    <message>
      <source>Min</source>
      <translation>最小</translation>
    </message>
    <message>
      <source>  Max</source>
      <translation>  最大</translation>
    </message>
    <message>
      <source>Save as Analyzed Area Size and Resolution</source>
      <translation>解析した領域のサイズと分解能で保存</translation>
    </message>
    <message>
      <source>Comma Separated</source>
      <translation>カンマ区切り</translation>
    </message>
    <message>
      <source>Space Separated</source>
      <translation>空白区切り</translation>
    </message>
    <message>
      <source>X Y Val : 1point/1line</source>
      <translation>X Y 値 : 1点/1行</translation>
    </message>
    <message>
      <source>Val1 Val2 Val3... : each Y line</source>
      <translation>値1 値2 値3... : Y 1行ごと</translation>
    </message>
  </context>
</TS>
