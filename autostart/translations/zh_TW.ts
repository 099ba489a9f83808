<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>AboutProtocolPage</name>
    <message>
        <source>About the open source statement</source>
        <translation>開源聲明</translation>
    </message>
    <message>
        <source>About Protocol Info</source>
        <translation>協議資訊</translation>
    </message>
    <message>
        <source>Qt library connection</source>
        <translation>Qt 庫連結</translation>
    </message>
    <message>
        <source>Commercial library connection</source>
        <translation>商業庫連結</translation>
    </message>
    <message>
        <source>Deployment Agreement</source>
        <translation>部署協議</translation>
    </message>
    <message>
        <source>file open error!</source>
        <translation>檔案開啟錯誤!</translation>
    </message>
    <message>
        <source>The Qt library of this panel is built from the sources at:
%1</source>
        <translation>本面板的 Qt 庫由以下原始碼建置:
%1</translation>
    </message>
</context>
<context>
    <name>BlackLightPage</name>
    <message>
        <source>Black Light</source>
        <translation>背光</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>BuzzerPage</name>
    <message>
        <source>Buzzer</source>
        <translation>蜂鳴器</translation>
    </message>
    <message>
        <source>Beep for clicked</source>
        <translation>點擊時蜂鳴</translation>
    </message>
    <message>
        <source>Beep for unACK alarms continuely</source>
        <translation>未確認報警持續蜂鳴</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>Bx300DownLoad</name>
    <message>
        <source>DownLoad file does not exis</source>
        <translation>下載檔案不存在</translation>
    </message>
    <message>
        <source>Unable to connect to Plc</source>
        <translation>無法連線PLC</translation>
    </message>
    <message>
        <source>The downLoad file is too big</source>
        <translation>下載檔案過大</translation>
    </message>
</context>
<context>
    <name>ComboxMessage</name>
    <message>
        <source>Datalog</source>
        <translation>數據記錄</translation>
    </message>
    <message>
        <source>AlarmLog</source>
        <translation>報警記錄</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作記錄</translation>
    </message>
    <message>
        <source>All Recipes</source>
        <translation>所有配方</translation>
    </message>
</context>
<context>
    <name>ConfigPanel</name>
    <message>
        <source>Control Panel</source>
        <translation>控制面板</translation>
    </message>
    <message>
        <source>Do you want to reboot the device?</source>
        <translation>確定要重新啟動設備嗎?</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>返回</translation>
    </message>
</context>
<context>
    <name>DateTimePage</name>
    <message>
        <source>DateTime/TimeZone</source>
        <translation>日期時間/時區</translation>
    </message>
    <message>
        <source>Time/Date</source>
        <translation>時間/日期</translation>
    </message>
    <message>
        <source>TimeZone</source>
        <translation>時區</translation>
    </message>
    <message>
        <source>NTP</source>
        <translation>NTP</translation>
    </message>
    <message>
        <source>NTP settings</source>
        <translation>NTP設定</translation>
    </message>
    <message>
        <source>Function Description:synchronize time of Velantra NTP
Trigger conditions:online,update project/firmware,switch change(off-&gt;on),time at 00:00</source>
        <translation>功能說明:同步Velantra NTP時間
觸發條件:上線,更新工程/韌體,開關切換(關-&gt;開),00:00整點</translation>
    </message>
    <message>
        <source>Enable NTP time synchronisation</source>
        <translation>啟用NTP時間同步</translation>
    </message>
    <message>
        <source>Run time synchronization when HMI start</source>
        <translation>HMI啟動時同步時間</translation>
    </message>
    <message>
        <source>Time server:</source>
        <translation>時間伺服器:</translation>
    </message>
    <message>
        <source>Synchronization cycle:</source>
        <translation>同步週期:</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>套用</translation>
    </message>
    <message>
        <source>Dateline Standard Time</source>
        <translation>國際換日線標準時間</translation>
    </message>
    <message>
        <source>UTC-11</source>
        <translation>世界標準時間-11</translation>
    </message>
    <message>
        <source>Hawaiian Standard Time</source>
        <translation>夏威夷標準時間</translation>
    </message>
    <message>
        <source>Marquesas Standard Time</source>
        <translation>馬克薩斯群島標準時間</translation>
    </message>
    <message>
        <source>Alaskan Standard Time</source>
        <translation>阿拉斯加標準時間</translation>
    </message>
    <message>
        <source>Pacific Standard Time</source>
        <translation>太平洋標準時間</translation>
    </message>
    <message>
        <source>Mountain Standard Time</source>
        <translation>山地標準時間</translation>
    </message>
    <message>
        <source>Central Standard Time</source>
        <translation>中部標準時間</translation>
    </message>
    <message>
        <source>Eastern Standard Time</source>
        <translation>東部標準時間</translation>
    </message>
    <message>
        <source>Atlantic Standard Time</source>
        <translation>大西洋標準時間</translation>
    </message>
    <message>
        <source>Newfoundland Standard Time</source>
        <translation>紐芬蘭標準時間</translation>
    </message>
    <message>
        <source>Greenland Standard Time</source>
        <translation>格陵蘭標準時間</translation>
    </message>
    <message>
        <source>Mid-Atlantic Standard Time</source>
        <translation>中大西洋標準時間</translation>
    </message>
    <message>
        <source>Cape Verde Standard Time</source>
        <translation>維德角標準時間</translation>
    </message>
    <message>
        <source>UTC Standard Time</source>
        <translation>世界標準時間</translation>
    </message>
    <message>
        <source>Romance Standard Time</source>
        <translation>羅馬標準時間</translation>
    </message>
    <message>
        <source>Israel Standard Time</source>
        <translation>以色列標準時間</translation>
    </message>
    <message>
        <source>Arabic Standard Time</source>
        <translation>阿拉伯標準時間</translation>
    </message>
    <message>
        <source>Iran Standard Time</source>
        <translation>伊朗標準時間</translation>
    </message>
    <message>
        <source>Caucasus Standard Time</source>
        <translation>高加索標準時間</translation>
    </message>
    <message>
        <source>Afghanistan Standard Time</source>
        <translation>阿富汗標準時間</translation>
    </message>
    <message>
        <source>Pakistan Standard Time</source>
        <translation>巴基斯坦標準時間</translation>
    </message>
    <message>
        <source>India Standard Time</source>
        <translation>印度標準時間</translation>
    </message>
    <message>
        <source>Nepal Standard Time</source>
        <translation>尼泊爾標準時間</translation>
    </message>
    <message>
        <source>Bangladesh Standard Time</source>
        <translation>孟加拉標準時間</translation>
    </message>
    <message>
        <source>Myanmar Standard Time</source>
        <translation>緬甸標準時間</translation>
    </message>
    <message>
        <source>Tomsk Standard Time</source>
        <translation>托木斯克標準時間</translation>
    </message>
    <message>
        <source>China Standard Time</source>
        <translation>中國標準時間</translation>
    </message>
    <message>
        <source>Aus Central W. Standard Time</source>
        <translation>澳洲中西部標準時間</translation>
    </message>
    <message>
        <source>Tokyo Standard Time</source>
        <translation>東京標準時間</translation>
    </message>
    <message>
        <source>AUS Central Standard Time</source>
        <translation>澳洲中部標準時間</translation>
    </message>
    <message>
        <source>AUS Eastern Standard Time</source>
        <translation>澳洲東部標準時間</translation>
    </message>
    <message>
        <source>Lord Howe Standard Time</source>
        <translation>豪勳爵島標準時間</translation>
    </message>
    <message>
        <source>Magadan Standard Time</source>
        <translation>馬加丹標準時間</translation>
    </message>
    <message>
        <source>Fiji Standard Time</source>
        <translation>斐濟標準時間</translation>
    </message>
    <message>
        <source>Chatham Islands Standard Time</source>
        <translation>查塔姆群島標準時間</translation>
    </message>
    <message>
        <source>Samoa Standard Time</source>
        <translation>薩摩亞標準時間</translation>
    </message>
    <message>
        <source>Line Islands Standard Time</source>
        <translation>萊恩群島標準時間</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a time server.
Give its IPv4 address (as 192.168.1.100)
or its host name with the domain (as pool.ntp.org).
The server stays %2.</source>
        <translation>&quot;%1&quot; 不是時間伺服器。
請填寫其 IPv4 地址(如 192.168.1.100)
或帶域名的主機名(如 pool.ntp.org)。
伺服器仍為 %2。</translation>
    </message>
    <message>
        <source>PanelRuntime takes the new time zone
when it starts again; until then its clock,
alarms and logs keep the old one.
Restart PanelRuntime now?</source>
        <translation>PanelRuntime 重新啟動後才採用新時區;
在此之前,其時鐘、報警和日誌
仍使用原時區。
是否立即重啟 PanelRuntime?</translation>
    </message>
</context>
<context>
    <name>DiskFileActions</name>
    <message>
        <source>ERROR:must be png file!</source>
        <translation>錯誤:必須是png檔案!</translation>
    </message>
    <message>
        <source>ERROR:can not open logo image</source>
        <translation>錯誤:無法開啟開機畫面圖片</translation>
    </message>
    <message>
        <source>ERROR:can not output logo image</source>
        <translation>錯誤:無法輸出開機畫面圖片</translation>
    </message>
    <message>
        <source>import logo successfully</source>
        <translation>開機畫面匯入成功</translation>
    </message>
</context>
<context>
    <name>DlgClickChecker</name>
    <message>
        <source>release to enter calibration</source>
        <translation>鬆開進入校準</translation>
    </message>
    <message>
        <source>release to enter settings panel</source>
        <translation>鬆開進入設定面板</translation>
    </message>
    <message>
        <source>long press to enter calibration or settings panel</source>
        <translation>長按進入校準或設定面板</translation>
    </message>
</context>
<context>
    <name>DownloadPage</name>
    <message>
        <source>Download</source>
        <translation>匯入匯出</translation>
    </message>
    <message>
        <source>Mount device:</source>
        <translation>掛載裝置:</translation>
    </message>
    <message>
        <source>Export Code Selection:</source>
        <translation>匯出編碼選擇:</translation>
    </message>
    <message>
        <source>Update:</source>
        <translation>更新:</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>匯出:</translation>
    </message>
    <message>
        <source>Import:</source>
        <translation>匯入:</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>記錄</translation>
    </message>
    <message>
        <source>HMI Pro.</source>
        <translation>HMI工程</translation>
    </message>
    <message>
        <source>PLC Pro.</source>
        <translation>PLC程式</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上傳</translation>
    </message>
    <message>
        <source>Recipe Data</source>
        <translation>配方資料</translation>
    </message>
    <message>
        <source>logo</source>
        <translation>開機畫面</translation>
    </message>
    <message>
        <source>SystemLog</source>
        <translation>系統日誌</translation>
    </message>
    <message>
        <source>LocalSreenshots</source>
        <translation>本機截圖</translation>
    </message>
    <message>
        <source>Cannot Open File</source>
        <translation>無法開啟檔案</translation>
    </message>
    <message>
        <source>Invalid File Format</source>
        <translation>檔案格式無效</translation>
    </message>
    <message>
        <source>Not The Same Recipe</source>
        <translation>不是同一配方</translation>
    </message>
    <message>
        <source>Invalid Data</source>
        <translation>資料無效</translation>
    </message>
    <message>
        <source>Insert Data Error</source>
        <translation>插入資料錯誤</translation>
    </message>
    <message>
        <source>Exceeded Max Count Limit</source>
        <translation>超出最大數量限制</translation>
    </message>
    <message>
        <source>PLC Update Port:</source>
        <translation>PLC更新埠:</translation>
    </message>
    <message>
        <source>PLC Device Type:</source>
        <translation>PLC裝置型別:</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>波特率:</translation>
    </message>
    <message>
        <source>G3M Series</source>
        <translation>G3M系列</translation>
    </message>
    <message>
        <source>BX300 Series</source>
        <translation>BX300系列</translation>
    </message>
    <message>
        <source>G5M Series</source>
        <translation>G5M系列</translation>
    </message>
    <message>
        <source>BRISK Series</source>
        <translation>BRISK系列</translation>
    </message>
    <message>
        <source>Invalid path!</source>
        <translation>路徑無效!</translation>
    </message>
    <message>
        <source>can not load down file!</source>
        <translation>無法載入下載檔案!</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <source>IP format error.</source>
        <translation>IP格式錯誤。</translation>
    </message>
    <message>
        <source>DownLoad file Success!</source>
        <translation>下載檔案成功!</translation>
    </message>
    <message>
        <source>DownLoad file fail!</source>
        <translation>下載檔案失敗!</translation>
    </message>
    <message>
        <source>can not open COM port!</source>
        <translation>無法開啟串列埠!</translation>
    </message>
    <message>
        <source>download PLC program success.</source>
        <translation>PLC程式下載成功。</translation>
    </message>
    <message>
        <source>can not open Ethernet port!</source>
        <translation>無法開啟乙太網埠!</translation>
    </message>
    <message>
        <source>can not load down file!%1:%2</source>
        <translation>無法載入下載檔案!%1:%2</translation>
    </message>
    <message>
        <source>#Column A:RowCount</source>
        <translation>#Column A:RowCount</translation>
    </message>
    <message>
        <source>#Column B:TagName</source>
        <translation>#Column B:TagName</translation>
    </message>
    <message>
        <source>#Column C:Value</source>
        <translation>#Column C:Value</translation>
    </message>
    <message>
        <source>#Column D:Validity(0-invalid,1-valid)</source>
        <translation>#Column D:Validity(0-invalid,1-valid)</translation>
    </message>
    <message>
        <source>#Column E:DateTime</source>
        <translation>#Column E:DateTime</translation>
    </message>
    <message>
        <source>#Column F:ValId</source>
        <translation>#Column F:ValId</translation>
    </message>
    <message>
        <source>#Column B:Text</source>
        <translation>#Column B:Text</translation>
    </message>
    <message>
        <source>#Column C:Number</source>
        <translation>#Column C:Number</translation>
    </message>
    <message>
        <source>#Column D:Time</source>
        <translation>#Column D:Time</translation>
    </message>
    <message>
        <source>#Column E:Date</source>
        <translation>#Column E:Date</translation>
    </message>
    <message>
        <source>#Column F:State(0-activated and deactivated,1-activated,2-activated ack and deactivated,3-activated and ack,6-activated deactivated and ack)</source>
        <translation>#Column F:State(0-activated and deactivated,1-activated,2-activated ack and deactivated,3-activated and ack,6-activated deactivated and ack)</translation>
    </message>
    <message>
        <source>#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)</source>
        <translation>#Column G:Category(1-analogAlarm,2-discreteAlarm,3-systemAlarm)</translation>
    </message>
    <message>
        <source>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</source>
        <translation>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</translation>
    </message>
    <message>
        <source>#Column I:GroupId</source>
        <translation>#Column I:GroupId</translation>
    </message>
    <message>
        <source>#Column J:ConnectName</source>
        <translation>#Column J:ConnectName</translation>
    </message>
    <message>
        <source>ERROR:must be png file!</source>
        <translation>錯誤:必須是png檔案!</translation>
    </message>
    <message>
        <source>ERROR:can not open logo image</source>
        <translation>錯誤:無法開啟開機畫面圖片</translation>
    </message>
    <message>
        <source>ERROR:can not output logo image</source>
        <translation>錯誤:無法輸出開機畫面圖片</translation>
    </message>
    <message>
        <source>import logo successfully</source>
        <translation>開機畫面匯入成功</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作記錄</translation>
    </message>
</context>
<context>
    <name>DownloadPasswordPage</name>
    <message>
        <source>Please input download password</source>
        <translation>請輸入下載密碼</translation>
    </message>
    <message>
        <source>Download Password:</source>
        <translation>下載密碼:</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>input password is wrong</source>
        <translation>輸入的密碼錯誤</translation>
    </message>
</context>
<context>
    <name>DualNetWokPage</name>
    <message>
        <source>Locel Network 1</source>
        <translation>本地網路1</translation>
    </message>
    <message>
        <source>Locel Network 2</source>
        <translation>本地網路2</translation>
    </message>
    <message>
        <source>NetWork</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>Auto Get IP Address</source>
        <translation>自動取得IP位址</translation>
    </message>
    <message>
        <source>Static IP Address</source>
        <translation>靜態IP位址</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子網路遮罩:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>閘道:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>FaultSummary</name>
    <message>
        <source>Notice</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>IOT black box data</source>
        <translation>物聯網黑匣子數據</translation>
    </message>
    <message>
        <source>SIM Data</source>
        <translation>SIM卡數據</translation>
    </message>
    <message>
        <source>Online status</source>
        <translation>線上狀態</translation>
    </message>
    <message>
        <source>Run status</source>
        <translation>運行狀態</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>設備ID</translation>
    </message>
    <message>
        <source>Device lock</source>
        <translation>設備鎖</translation>
    </message>
    <message>
        <source>Software name</source>
        <translation>軟體名稱</translation>
    </message>
    <message>
        <source>Software version</source>
        <translation>軟體版本</translation>
    </message>
    <message>
        <source>Driver name</source>
        <translation>驅動名稱</translation>
    </message>
    <message>
        <source>Driver version</source>
        <translation>驅動版本</translation>
    </message>
    <message>
        <source>SIM Status</source>
        <translation>SIM卡狀態</translation>
    </message>
    <message>
        <source>SIM signal</source>
        <translation>SIM訊號</translation>
    </message>
    <message>
        <source>Account balance</source>
        <translation>帳戶餘額</translation>
    </message>
    <message>
        <source>SIM Flow</source>
        <translation>SIM流量</translation>
    </message>
    <message>
        <source>Web system</source>
        <translation>網路系統</translation>
    </message>
    <message>
        <source>Customer</source>
        <translation>客戶</translation>
    </message>
    <message>
        <source>Device IP</source>
        <translation>設備IP</translation>
    </message>
    <message>
        <source>Net mask</source>
        <translation>子網路遮罩</translation>
    </message>
    <message>
        <source>WiFi mode</source>
        <translation>WiFi模式</translation>
    </message>
    <message>
        <source>Mode ID</source>
        <translation>模組ID</translation>
    </message>
    <message>
        <source>Mode status</source>
        <translation>模組狀態</translation>
    </message>
    <message>
        <source>SIM number</source>
        <translation>SIM卡號</translation>
    </message>
    <message>
        <source>SIM status</source>
        <translation>SIM卡狀態</translation>
    </message>
    <message>
        <source>SIM server</source>
        <translation>SIM營運商</translation>
    </message>
    <message>
        <source>Link mode</source>
        <translation>連網方式</translation>
    </message>
    <message>
        <source>CCID</source>
        <translation>CCID</translation>
    </message>
    <message>
        <source>Usage flow</source>
        <translation>已用流量</translation>
    </message>
    <message>
        <source>Remain flow</source>
        <translation>剩餘流量</translation>
    </message>
    <message>
        <source>Start time</source>
        <translation>開始時間</translation>
    </message>
    <message>
        <source>End time</source>
        <translation>結束時間</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>ip addr</source>
        <translation>IP位址</translation>
    </message>
    <message>
        <source>status</source>
        <translation>狀態</translation>
    </message>
    <message>
        <source>error code</source>
        <translation>錯誤代碼</translation>
    </message>
    <message>
        <source>error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>start time</source>
        <translation>開始時間</translation>
    </message>
    <message>
        <source>end time</source>
        <translation>結束時間</translation>
    </message>
    <message>
        <source>Reboot Mod</source>
        <translation>重啟模組</translation>
    </message>
    <message>
        <source>Sys Value</source>
        <translation>系統值</translation>
    </message>
    <message>
        <source>Link Status</source>
        <translation>連線狀態</translation>
    </message>
    <message>
        <source>Error Status</source>
        <translation>錯誤狀態</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>線上</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>離線</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>正常</translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation>異常</translation>
    </message>
    <message>
        <source>AP</source>
        <translation>AP</translation>
    </message>
    <message>
        <source>STA</source>
        <translation>STA</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已連線</translation>
    </message>
    <message>
        <source>not connected</source>
        <translation>未連線</translation>
    </message>
    <message>
        <source>Do you want to reboot the IOT module?</source>
        <translation>是否重啟物聯網模組？</translation>
    </message>
    <message>
        <source>Notice
%1</source>
        <translation>通知
%1</translation>
    </message>
</context>
<context>
    <name>FileFilterDialog</name>
    <message>
        <source>Serach</source>
        <translation>搜尋</translation>
    </message>
</context>
<context>
    <name>FileTransferConfigDlg</name>
    <message>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>檔名:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>FlashToolsPage</name>
    <message>
        <source>Flash Tools</source>
        <translation>燒錄工具</translation>
    </message>
    <message>
        <source>HMI type:</source>
        <translation>HMI 型號:</translation>
    </message>
    <message>
        <source>SN:</source>
        <translation>序號:</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>日期:</translation>
    </message>
    <message>
        <source>Sequence:</source>
        <translation>序列:</translation>
    </message>
    <message>
        <source>RandomCode:</source>
        <translation>隨機碼:</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>密鑰:</translation>
    </message>
    <message>
        <source>ICCID:</source>
        <translation>ICCID:</translation>
    </message>
    <message>
        <source>BSN:</source>
        <translation>主板序號:</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>讀取</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>寫入</translation>
    </message>
    <message>
        <source>Product info</source>
        <translation>產品資訊</translation>
    </message>
    <message>
        <source>IOT</source>
        <translation>物聯網</translation>
    </message>
    <message>
        <source>read ok !</source>
        <translation>讀取成功!</translation>
    </message>
    <message>
        <source>read error !</source>
        <translation>讀取失敗!</translation>
    </message>
    <message>
        <source>write ok !</source>
        <translation>寫入成功!</translation>
    </message>
    <message>
        <source>write error !</source>
        <translation>寫入失敗!</translation>
    </message>
</context>
<context>
    <name>G5MFileTransfer</name>
    <message>
        <source>The file exists. Do you want to overwrite it?</source>
        <translation>檔案已存在,是否覆蓋?</translation>
    </message>
</context>
<context>
    <name>ImportExportPage</name>
    <message>
        <source>please select device</source>
        <translation>請選擇裝置</translation>
    </message>
    <message>
        <source>select record: </source>
        <translation>選擇記錄: </translation>
    </message>
    <message>
        <source>select recipe: </source>
        <translation>選擇配方: </translation>
    </message>
    <message>
        <source>Invalid path!</source>
        <translation>路徑無效!</translation>
    </message>
    <message>
        <source>Do you want to export file ? </source>
        <translation>是否匯出檔案? </translation>
    </message>
    <message>
        <source>Do you update firmware at the same time ? </source>
        <translation>是否同時更新韌體? </translation>
    </message>
    <message>
        <source>File name error ! File name must be zip compress file!</source>
        <translation>檔名錯誤!檔案必須是zip壓縮檔!</translation>
    </message>
    <message>
        <source>Updating project...</source>
        <translation>正在更新工程...</translation>
    </message>
    <message>
        <source>Project update fails,is reduction before the project...</source>
        <translation>工程更新失敗,正在還原之前的工程...</translation>
    </message>
    <message>
        <source>DataLog Export successful!</source>
        <translation>資料記錄匯出成功!</translation>
    </message>
    <message>
        <source>AlarmLog Export successful!</source>
        <translation>警報記錄匯出成功!</translation>
    </message>
    <message>
        <source>Export successful!</source>
        <translation>匯出成功!</translation>
    </message>
    <message>
        <source>Export failed!</source>
        <translation>匯出失敗!</translation>
    </message>
    <message>
        <source>Export Data %1 Successful,%2 Failed!</source>
        <translation>匯出資料成功%1個,失敗%2個!</translation>
    </message>
    <message>
        <source>Import successful!</source>
        <translation>匯入成功!</translation>
    </message>
    <message>
        <source>Import failed: %1!</source>
        <translation>匯入失敗: %1!</translation>
    </message>
    <message>
        <source>Import failed!invalid file format</source>
        <translation>匯入失敗!檔案格式無效</translation>
    </message>
    <message>
        <source>Importing now, please wait for a moment</source>
        <translation>正在匯入,請稍候</translation>
    </message>
    <message>
        <source>Detected there are %1 files with the same name, whether to replace? </source>
        <translation>偵測到%1個同名檔案,是否取代? </translation>
    </message>
    <message>
        <source>can not open file</source>
        <translation>無法開啟檔案</translation>
    </message>
    <message>
        <source>file broken</source>
        <translation>檔案損壞</translation>
    </message>
    <message>
        <source>HMI type error</source>
        <translation>HMI型號錯誤</translation>
    </message>
    <message>
        <source>start PanelRuntime error</source>
        <translation>啟動PanelRuntime錯誤</translation>
    </message>
    <message>
        <source>Decompression failed!</source>
        <translation>解壓失敗!</translation>
    </message>
    <message>
        <source>no more flash space in HMI.</source>
        <translation>HMI快閃記憶體空間不足。</translation>
    </message>
    <message>
        <source>error code</source>
        <translation>錯誤代碼</translation>
    </message>
    <message>
        <source>project version: %1</source>
        <translation>工程版本: %1</translation>
    </message>
    <message>
        <source>frimware version: %1</source>
        <translation>韌體版本: %1</translation>
    </message>
    <message>
        <source>project version and frimware version not same!</source>
        <translation>工程版本與韌體版本不一致!</translation>
    </message>
    <message>
        <source>Export failed:DataLog cannot write to the underlying device, Please check if the USB device is normal!</source>
        <translation>匯出失敗:資料記錄無法寫入裝置,請檢查USB裝置是否正常!</translation>
    </message>
    <message>
        <source>Export failed:AlarmLog cannot write to the underlying device, Please check if the USB device is normal!</source>
        <translation>匯出失敗:警報記錄無法寫入裝置,請檢查USB裝置是否正常!</translation>
    </message>
    <message>
        <source>Exporting now, please wait for a moment</source>
        <translation>正在匯出,請稍候</translation>
    </message>
    <message>
        <source>Import failed!</source>
        <translation>匯入失敗!</translation>
    </message>
    <message>
        <source>version error</source>
        <translation>版本錯誤</translation>
    </message>
    <message>
        <source>PanelRuntime did not answer
the alarm export within %1 s.
The files on the disk may be incomplete.
Please try again.</source>
        <translation>PanelRuntime 在 %1 秒內
未響應報警匯出。
磁碟上的檔案可能不完整。
請重試。</translation>
    </message>
    <message>
        <source>No disk is chosen.
Choose the disk in the list of devices first.</source>
        <translation>未選擇磁碟。
請先在裝置清單中選擇磁碟。</translation>
    </message>
</context>
<context>
    <name>InputContext</name>
    <message>
        <source>Min:%1 Max:%2</source>
        <translation>最小值:%1 最大值:%2</translation>
    </message>
    <message>
        <source>Not accepted: %1</source>
        <translation>不接受:%1</translation>
    </message>
    <message>
        <source>Enter: write
Tap again: drop</source>
        <translation>Enter:寫入
再點一次:放棄</translation>
    </message>
    <message>
        <source>At most %1 characters</source>
        <translation>最多%1個字元</translation>
    </message>
</context>
<context>
    <name>IpLineEdit</name>
    <message>
        <source>Four parts of 0 to 255 joined by &quot;.&quot;</source>
        <translation>由&quot;.&quot;連線的四段0到255的數字</translation>
    </message>
</context>
<context>
    <name>LanguagePage</name>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>LogRecordExport</name>
    <message>
        <source>RowCount,TagName,Value,Validity,DateTime,ValId</source>
        <translation>RowCount,TagName,Value,Validity,DateTime,ValId</translation>
    </message>
    <message>
        <source>RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName</source>
        <translation>RowCount,Text,Number,Time,Date,State,Category,ClassId,GroupId,ConnectName</translation>
    </message>
    <message>
        <source>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</source>
        <translation>#Column H:ClassId(1-error,2-warning,3-systemAlarm,other-CustomType)</translation>
    </message>
    <message>
        <source>OperationRecord</source>
        <translation>操作記錄</translation>
    </message>
    <message>
        <source>UserName,ComponentName,Date,Time,ActionDescription</source>
        <translation>UserName,ComponentName,Date,Time,ActionDescription</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Login</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Enter Calibrate countdown:</source>
        <translation>進入校準倒數:</translation>
    </message>
    <message>
        <source>HMI device type:</source>
        <translation>HMI設備型號:</translation>
    </message>
    <message>
        <source>PanelRuntime version:</source>
        <translation>PanelRuntime版本:</translation>
    </message>
    <message>
        <source>PanelAutoStart version:</source>
        <translation>PanelAutoStart版本:</translation>
    </message>
    <message>
        <source>Enter password:</source>
        <translation>輸入密碼:</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密碼錯誤!</translation>
    </message>
    <message>
        <source>A USB disk or SD card was put in: log in to open the Download page.</source>
        <translation>已插入隨身碟或SD卡:請登入以開啟下載頁面。</translation>
    </message>
</context>
<context>
    <name>MainPanel</name>
    <message>
        <source>Time/TimeZone</source>
        <translation>時間/時區</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Black Light</source>
        <translation>背光</translation>
    </message>
    <message>
        <source>Buzzer</source>
        <translation>蜂鳴器</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢復出廠</translation>
    </message>
    <message>
        <source>Start Screen</source>
        <translation>啟動畫面</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>觸控校準</translation>
    </message>
    <message>
        <source>Screensaver</source>
        <translation>螢幕保護</translation>
    </message>
    <message>
        <source>NetWork</source>
        <translation>網路</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重新啟動</translation>
    </message>
    <message>
        <source>FlashTools</source>
        <translation>設備資訊</translation>
    </message>
    <message>
        <source>PLCSeting</source>
        <translation>PLC設定</translation>
    </message>
    <message>
        <source>WifiSetting</source>
        <translation>WiFi設定</translation>
    </message>
    <message>
        <source>FaultSummary</source>
        <translation>故障匯總</translation>
    </message>
    <message>
        <source>AboutOpenSource</source>
        <translation>開源聲明</translation>
    </message>
    <message>
        <source>Control Panel</source>
        <translation>控制面板</translation>
    </message>
    <message>
        <source>Not available in this version</source>
        <translation>此版本不可用</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>PanelRuntime trouble!
Please retry download project</source>
        <translation>PanelRuntime故障!
請重新下載工程</translation>
    </message>
    <message>
        <source>export successful!</source>
        <translation>匯出成功!</translation>
    </message>
    <message>
        <source>export failure!</source>
        <translation>匯出失敗!</translation>
    </message>
</context>
<context>
    <name>MessageDlg</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>NetWokPage</name>
    <message>
        <source>NetWork</source>
        <translation>網路設定</translation>
    </message>
    <message>
        <source>Ethernet</source>
        <translation>乙太網路</translation>
    </message>
    <message>
        <source>WiFi</source>
        <translation>WiFi</translation>
    </message>
    <message>
        <source>4G</source>
        <translation>4G</translation>
    </message>
    <message>
        <source>Auto Get IP Address</source>
        <translation>自動取得IP位址</translation>
    </message>
    <message>
        <source>Static IP Address</source>
        <translation>靜態IP位址</translation>
    </message>
    <message>
        <source>Networking Mode:</source>
        <translation>連網方式:</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子網路遮罩:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>閘道:</translation>
    </message>
    <message>
        <source>DNS1:</source>
        <translation>DNS1:</translation>
    </message>
    <message>
        <source>DNS2:</source>
        <translation>DNS2:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
    <message>
        <source>The IP address is incomplete!</source>
        <translation>IP位址不完整!</translation>
    </message>
    <message>
        <source>The gateWay and IP address must be different!</source>
        <translation>閘道和IP位址不能相同!</translation>
    </message>
    <message>
        <source>write error !</source>
        <translation>輸入錯誤!</translation>
    </message>
</context>
<context>
    <name>PLCSetting</name>
    <message>
        <source>PLCsetting</source>
        <translation>PLC設定</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>運行</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
    <message>
        <source>PLC boot status</source>
        <translation>PLC啟動狀態</translation>
    </message>
    <message>
        <source>UPS setting</source>
        <translation>UPS設定</translation>
    </message>
    <message>
        <source>Power drop time:</source>
        <translation>掉電時間:</translation>
    </message>
    <message>
        <source>Power drop behavior:</source>
        <translation>掉電行為:</translation>
    </message>
    <message>
        <source>200ms</source>
        <translation>200毫秒</translation>
    </message>
    <message>
        <source>400ms</source>
        <translation>400毫秒</translation>
    </message>
    <message>
        <source>600ms</source>
        <translation>600毫秒</translation>
    </message>
    <message>
        <source>800ms</source>
        <translation>800毫秒</translation>
    </message>
    <message>
        <source>1000ms</source>
        <translation>1000毫秒</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>關機</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重啟</translation>
    </message>
</context>
<context>
    <name>PLCUpgradeDlg</name>
    <message>
        <source>PLC is upgrading fireware,please wait...</source>
        <translation>PLC正在升級韌體,請稍候...</translation>
    </message>
</context>
<context>
    <name>PLC_HMI_DownloadPage</name>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
</context>
<context>
    <name>PRO_HMIServer</name>
    <message>
        <source>Updating project...</source>
        <translation>正在更新工程...</translation>
    </message>
    <message>
        <source>the serial port</source>
        <translation>串列埠</translation>
    </message>
    <message>
        <source>Send the project to %1?</source>
        <translation>是否將工程傳送給%1?</translation>
    </message>
    <message>
        <source>Send the logs and history to %1?</source>
        <translation>是否將日誌和歷史資料傳送給%1?</translation>
    </message>
    <message>
        <source>Give %1 full access: download of projects and firmware, upload of the project, logs and history, the serial tunnel, the factory test, stop and start of the runtime?</source>
        <translation>是否給予%1全部權限:下載工程和韌體、上傳工程、日誌和歷史資料、串列埠透傳、出廠測試、停止和啟動執行程式?</translation>
    </message>
    <message>
        <source>Accept a download from %1? It may also set the clock, use the serial tunnel, run the factory test, stop and start the runtime.</source>
        <translation>是否接受來自%1的下載?它還可以設定時鐘、使用串列埠透傳、執行出廠測試、停止和啟動執行程式。</translation>
    </message>
    <message>
        <source>not enougth disk space, are you sure restore system to release space? </source>
        <translation>磁碟空間不足,是否恢復系統以釋放空間?</translation>
    </message>
</context>
<context>
    <name>PlcFileUploadDlg</name>
    <message>
        <source>In put</source>
        <translation>輸入</translation>
    </message>
    <message>
        <source>Ip addr:</source>
        <translation>IP地址:</translation>
    </message>
    <message>
        <source>Upload file name:</source>
        <translation>上傳檔名:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please input filename!</source>
        <translation>請輸入檔名!</translation>
    </message>
    <message>
        <source>The file exists. Do you want to overwrite it?</source>
        <translation>檔案已存在,是否覆蓋?</translation>
    </message>
    <message>
        <source>Upload file Success!</source>
        <translation>上傳檔案成功!</translation>
    </message>
    <message>
        <source>Upload file fail!</source>
        <translation>上傳檔案失敗!</translation>
    </message>
</context>
<context>
    <name>PlcHandler</name>
    <message>
        <source>can not connect to PLC</source>
        <translation>無法連線PLC</translation>
    </message>
    <message>
        <source>Ladrimax Version is too low</source>
        <translation>Ladrimax版本過低</translation>
    </message>
    <message>
        <source>PLC type mismatching</source>
        <translation>PLC型別不匹配</translation>
    </message>
    <message>
        <source>get PLC status err</source>
        <translation>獲取PLC狀態出錯</translation>
    </message>
    <message>
        <source>can not stop PLC</source>
        <translation>無法停止PLC</translation>
    </message>
    <message>
        <source>can not run PLC</source>
        <translation>無法執行PLC</translation>
    </message>
    <message>
        <source>config PLC failed</source>
        <translation>配置PLC失敗</translation>
    </message>
    <message>
        <source>set upload password failed</source>
        <translation>設定上傳密碼失敗</translation>
    </message>
    <message>
        <source>set password error,PLC is locked</source>
        <translation>設定密碼錯誤,PLC已鎖定</translation>
    </message>
    <message>
        <source>set download password failed</source>
        <translation>設定下載密碼失敗</translation>
    </message>
    <message>
        <source>download date error</source>
        <translation>下載資料錯誤</translation>
    </message>
    <message>
        <source>PLC is running, stop the PLC?</source>
        <translation>PLC正在執行,是否停止PLC?</translation>
    </message>
    <message>
        <source>PLC is stopped, run the PLC?</source>
        <translation>PLC已停止,是否執行PLC?</translation>
    </message>
    <message>
        <source>Password ERROR
Please input the password:</source>
        <translation>密碼錯誤
請輸入密碼:</translation>
    </message>
    <message>
        <source>Please input the password:</source>
        <translation>請輸入密碼:</translation>
    </message>
</context>
<context>
    <name>PortAddressPage</name>
    <message>
        <source>The port did not take the network settings.
Check them and try again.</source>
        <translation>埠未接受網路設定。
請檢查後重試。</translation>
    </message>
</context>
<context>
    <name>QSSFileDialog</name>
    <message>
        <source>Up</source>
        <translation>向上</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>開啟</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>儲存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Type a file name first.</source>
        <translation>請先輸入檔名。</translation>
    </message>
    <message>
        <source>A file name without &quot;/&quot; or &quot;..&quot;, please.</source>
        <translation>檔名中請不要包含&quot;/&quot;或&quot;..&quot;。</translation>
    </message>
    <message>
        <source>No such file here.</source>
        <translation>此處沒有該檔案。</translation>
    </message>
    <message>
        <source>This name cannot be written here.</source>
        <translation>無法在此處寫入該名稱。</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1已存在。
是否替換?</translation>
    </message>
</context>
<context>
    <name>RestorePage</name>
    <message>
        <source>Restore</source>
        <translation>恢復出廠</translation>
    </message>
    <message>
        <source>Are you sure to Restore Factory Setting?</source>
        <translation>確定要恢復出廠設定嗎?</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>是</translation>
    </message>
</context>
<context>
    <name>SMessageDlg</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>ScreensaverPage</name>
    <message>
        <source>Screensaver</source>
        <translation>螢幕保護</translation>
    </message>
    <message>
        <source>Enter screensaver time(m):</source>
        <translation>進入螢幕保護時間(分):</translation>
    </message>
    <message>
        <source>Close backLight time(m):</source>
        <translation>關閉背光時間(分):</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>SecurityPage</name>
    <message>
        <source>The new password is empty: the settings are then open to everyone. Use it?</source>
        <translation>新密碼為空:設定將對所有人開放。確定使用嗎?</translation>
    </message>
    <message>
        <source>The password and confirm password do not match</source>
        <translation>新密碼與確認密碼不一致</translation>
    </message>
    <message>
        <source>The old password is not correct</source>
        <translation>舊密碼不正確</translation>
    </message>
    <message>
        <source>change %1 successfully</source>
        <translation>%1修改成功</translation>
    </message>
    <message>
        <source>Security</source>
        <translation>安全</translation>
    </message>
    <message>
        <source>Local</source>
        <translation>本地</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>上傳</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下載</translation>
    </message>
    <message>
        <source>Upload His.</source>
        <translation>上傳歷史</translation>
    </message>
    <message>
        <source>Old Password:</source>
        <translation>舊密碼:</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>新密碼:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>確認密碼:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
    <message>
        <source>The factory password must be changed before the panel can be used:
give it as the old password, then a new one twice.</source>
        <translation>使用面板前必須修改出廠密碼:
將其作為舊密碼輸入,再輸入兩次新密碼。</translation>
    </message>
</context>
<context>
    <name>StartScreenPage</name>
    <message>
        <source>Start Screen</source>
        <translation>啟動畫面</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>應用</translation>
    </message>
</context>
<context>
    <name>Supervisor::Calendar</name>
    <message>
        <source>Y</source>
        <translation>年</translation>
    </message>
    <message>
        <source>M</source>
        <translation>月</translation>
    </message>
    <message>
        <source>D</source>
        <translation>日</translation>
    </message>
    <message>
        <source>H</source>
        <translation>時</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>分</translation>
    </message>
    <message>
        <source>S</source>
        <translation>秒</translation>
    </message>
</context>
<context>
    <name>UserMessageDlg</name>
    <message>
        <source>PLC is runing, do you want to stop it and contiune?</source>
        <translation>PLC正在執行,是否停止並繼續?</translation>
    </message>
    <message>
        <source>Download finished!</source>
        <translation>下載完成!</translation>
    </message>
    <message>
        <source>PLC is stop, do you want to start it and contiune?</source>
        <translation>PLC已停止,是否啟動並繼續?</translation>
    </message>
    <message>
        <source>PLC fireware upgrade succeeded!</source>
        <translation>PLC韌體升級成功!</translation>
    </message>
    <message>
        <source>File transfer success!</source>
        <translation>檔案傳輸成功!</translation>
    </message>
    <message>
        <source>Abnormal frame length!</source>
        <translation>幀長度異常!</translation>
    </message>
    <message>
        <source>Protocol version is too low!</source>
        <translation>協議版本過低!</translation>
    </message>
    <message>
        <source>Unsupport sub protocol!</source>
        <translation>不支援的子協議!</translation>
    </message>
    <message>
        <source>PLC is using, unable login!</source>
        <translation>PLC正在使用,無法登入!</translation>
    </message>
    <message>
        <source>Illegal access!</source>
        <translation>非法訪問!</translation>
    </message>
    <message>
        <source>Access denied!</source>
        <translation>拒絕訪問!</translation>
    </message>
    <message>
        <source>Data verification error!</source>
        <translation>資料校驗錯誤!</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密碼錯誤!</translation>
    </message>
    <message>
        <source>Frame order is abnormal!</source>
        <translation>幀順序異常!</translation>
    </message>
    <message>
        <source>Extra data!</source>
        <translation>多餘資料!</translation>
    </message>
    <message>
        <source>No access in non-secure state!</source>
        <translation>非安全狀態下禁止訪問!</translation>
    </message>
    <message>
        <source>Data overflow!</source>
        <translation>資料溢位!</translation>
    </message>
    <message>
        <source>System error!</source>
        <translation>系統錯誤!</translation>
    </message>
    <message>
        <source>System busy!</source>
        <translation>系統忙!</translation>
    </message>
    <message>
        <source>Password check error!</source>
        <translation>密碼校驗錯誤!</translation>
    </message>
    <message>
        <source>PLC connection failed!</source>
        <translation>PLC連線失敗!</translation>
    </message>
    <message>
        <source>File path error!</source>
        <translation>檔案路徑錯誤!</translation>
    </message>
    <message>
        <source>File name error!</source>
        <translation>檔名錯誤!</translation>
    </message>
    <message>
        <source>Open file failed!</source>
        <translation>開啟檔案失敗!</translation>
    </message>
    <message>
        <source>The transferred file is too large!</source>
        <translation>傳輸的檔案過大!</translation>
    </message>
    <message>
        <source>Read or write buff is null!</source>
        <translation>讀寫緩衝區為空!</translation>
    </message>
    <message>
        <source>Device info check error!</source>
        <translation>裝置資訊校驗錯誤!</translation>
    </message>
    <message>
        <source>driver write error!</source>
        <translation>驅動寫入錯誤!</translation>
    </message>
    <message>
        <source>file transfer failed!</source>
        <translation>檔案傳輸失敗!</translation>
    </message>
    <message>
        <source>PLC stop failed!</source>
        <translation>PLC停止失敗!</translation>
    </message>
    <message>
        <source>Query update state failed!</source>
        <translation>查詢更新狀態失敗!</translation>
    </message>
    <message>
        <source>file update failed!</source>
        <translation>檔案更新失敗!</translation>
    </message>
    <message>
        <source>file suffix is error!</source>
        <translation>檔案字尾錯誤!</translation>
    </message>
    <message>
        <source>PLC other anwser!</source>
        <translation>PLC其他應答!</translation>
    </message>
    <message>
        <source>Ending download!</source>
        <translation>下載結束!</translation>
    </message>
    <message>
        <source>Upload failed!</source>
        <translation>上傳失敗!</translation>
    </message>
    <message>
        <source>PLC fireware upgrade failed!</source>
        <translation>PLC韌體升級失敗!</translation>
    </message>
    <message>
        <source>The project type of the downfile does not match the selected project type!</source>
        <translation>下載檔案的工程型別與所選工程型別不匹配!</translation>
    </message>
    <message>
        <source>The project type of the updownfile does not match the selected project type!</source>
        <translation>上傳檔案的工程型別與所選工程型別不匹配!</translation>
    </message>
    <message>
        <source>Invalid PLC board software upgrade!</source>
        <translation>無效的PLC板軟體升級!</translation>
    </message>
    <message>
        <source>It is incompatible with the PLC version and cannot be upgraded!</source>
        <translation>與PLC版本不相容,無法升級!</translation>
    </message>
    <message>
        <source>Please DO NOT Operate the HMI when updating.
The HMI will auto restart.</source>
        <translation>更新期間請勿操作HMI。
HMI將自動重啟。</translation>
    </message>
    <message>
        <source>Other error!</source>
        <translation>其他錯誤!</translation>
    </message>
</context>
<context>
    <name>UserSelectPopup</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
</context>
<context>
    <name>VelComboBox</name>
    <message>
        <source>简体中文</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>繁體中文</source>
        <translation>繁體中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
</context>
<context>
    <name>WifiLoginDlg</name>
    <message>
        <source>Wifi Login</source>
        <translation>WiFi登入</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>登入</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>high cfg</source>
        <translation>進階設定</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>Static</source>
        <translation>靜態</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP位址:</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子網路遮罩:</translation>
    </message>
    <message>
        <source>GateWay:</source>
        <translation>閘道:</translation>
    </message>
</context>
<context>
    <name>WifiSetting</name>
    <message>
        <source>WifiSetting</source>
        <translation>WiFi設定</translation>
    </message>
    <message>
        <source>open wifi</source>
        <translation>開啟WiFi</translation>
    </message>
    <message>
        <source>connected</source>
        <translation>已連線</translation>
    </message>
</context>
</TS>
