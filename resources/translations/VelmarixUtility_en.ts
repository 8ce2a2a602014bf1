<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>VxUtilityMainWindow</name>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="14"/>
        <source>Velmarix Zurevid Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="15"/>
        <source>Velmarix Zurevid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="16"/>
        <source>Main window of the Velmarix Zurevid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="76"/>
        <source>Main Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="77"/>
        <source>Go to main menu when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="127"/>
        <source>No devices
 connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="245"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="334"/>
        <source>Update Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="246"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Go to the update firmware screen when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="295"/>
        <source>Update
Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="335"/>
        <source>Go to the update firmware page when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="353"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="438"/>
        <source>Upload or Transfer Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="354"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="439"/>
        <source>Go to the upload or transfer page when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="401"/>
        <source>Upload/Transfer
Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="457"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="545"/>
        <source>Maintenance and Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="458"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="546"/>
        <source>Go to the maintenance and settings page when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="506"/>
        <source>Maintenance
and Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="580"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9419"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9427"/>
        <source>Feedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="590"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Please use this only for issues relating to the Velmarix Zurevid. For other issues, please contact &lt;a href=&quot;mailto:support@velmarix.example&quot;&gt;&lt;span style=&quot; text-decoration: underline; color:#0000ff;&quot;&gt;support@velmarix.example&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="600"/>
        <source>Please note that some of your user data, equipment, and usage of this application will be sent to Velmarix&apos;s developers to help improve the Velmarix Zurevid. When you have had a problem with the Velmarix Zurevid, it is best to press the feedback button soon after the experience so that Velmarix may get the best information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="613"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9164"/>
        <source>Email or other contact point:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="641"/>
        <source>Your comments:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="672"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1080"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1478"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1580"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1680"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1780"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1880"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1980"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2280"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2583"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2742"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2994"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3150"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3322"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3467"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3610"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3786"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4066"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4210"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4442"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4815"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5179"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5691"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5912"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6926"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7719"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7803"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7889"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8254"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8841"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9129"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9223"/>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="690"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1078"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1476"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1578"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1678"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1778"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1878"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2278"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2581"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4064"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4208"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4440"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4813"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5177"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5431"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5689"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5910"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6254"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6425"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6924"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9241"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9318"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9386"/>
        <source>Go back to the main menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="691"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1079"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1477"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1579"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2279"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2582"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4065"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4814"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5178"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5690"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6925"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9242"/>
        <source>Go back to the main menu when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="692"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9243"/>
        <source>Send</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="721"/>
        <source>Select the kelm monitor you want to update. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="746"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="829"/>
        <source>Update Kelm3 Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="747"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="830"/>
        <source>Update Kelm3 Firmware when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="792"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7427"/>
        <source>Kelm3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="848"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="931"/>
        <source>Update Kelm4 Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="849"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="932"/>
        <source>Update Kelm4 firmware when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="894"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7528"/>
        <source>Kelm4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="950"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1033"/>
        <source>Update Kelm5 Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="951"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1034"/>
        <source>Update Kelm5 firmware when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="996"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7629"/>
        <source>Kelm5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1110"/>
        <source>Select where your results are stored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1137"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1224"/>
        <source>Upload workouts from USB Flash Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1138"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Upload workouts from USB Flash Drive when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1185"/>
        <source>USB Flash Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1225"/>
        <source>Upload workouts from USB Flash Drive when clicked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1243"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1328"/>
        <source>Upload workouts from Kelm5 Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1244"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1329"/>
        <source>Upload workouts from Kelm5 Memory when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1291"/>
        <source>Kelm5 Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1347"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1432"/>
        <source>Upload workouts from Quillet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1348"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1433"/>
        <source>Upload workouts from Quillet when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1395"/>
        <source>Quillet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1505"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4393"/>
        <source>Insert a USB flash drive into your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1605"/>
        <source>Reader connected. Insert Quillet into card reader.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1679"/>
        <source>A card reader is connected, please insert a quillet into the card reader, or click here to return to previous menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1705"/>
        <source>Kelm connected. Insert Quillet into Kelm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1779"/>
        <source>A kelm monitor is connected, please insert a quillet into the slot.  Or click to go back to the previous menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1805"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4362"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7739"/>
        <source>Connect a Kelm5 to your computer with a USB cable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1879"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7802"/>
        <source>Connect the Kelm5 to the computer with a USB Cable.  Click to go back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1905"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4130"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7823"/>
        <source>Connect a Kelm3/Kelm4 to your computer with a USB cable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1978"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7887"/>
        <source>Go back to the previous menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="1979"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7888"/>
        <source>Connect the Kelm3 or Kelm4 to the computer with a USB Cable.  Click to go back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2005"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2305"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3828"/>
        <source>Select what you would like to do with your results.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2036"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2121"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2336"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2424"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3859"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3928"/>
        <source>Upload to Online Logbook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2037"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2337"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3860"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Upload to Online Logbook when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2081"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2384"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3897"/>
        <source>Upload to 
Online Logbook</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2122"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2425"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3929"/>
        <source>Upload to Online Logbook when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2140"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2227"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2443"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2530"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2600"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2648"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3009"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3056"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3184"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3231"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3947"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4015"/>
        <source>Transfer to Spreadsheet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2141"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2444"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2649"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3057"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3232"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3948"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Transfer to Spreadsheet when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2187"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2490"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3984"/>
        <source>Transfer to
 Spreadsheet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2228"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2531"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4016"/>
        <source>Transfer to Spreadsheet when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2624"/>
        <source>This will export your results from the Kelm5 to a spreadsheet on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2659"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3066"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3240"/>
        <source>Select the name and location for the spreadsheet file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2677"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3084"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3258"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3421"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3747"/>
        <source>Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2693"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3101"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3273"/>
        <source>Check this box to launch Excel (or other external application) and open the results file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2694"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3102"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3274"/>
        <source>Open file in Excel after reading data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2760"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2933"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3168"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3340"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3485"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3628"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3804"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5433"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6256"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6427"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7114"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7339"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8859"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9320"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9388"/>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2795"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4247"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4480"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4852"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5223"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5472"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5734"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5950"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6118"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6293"/>
        <source>CONNECTIVITY</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2816"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4269"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4503"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4875"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5246"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5495"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5757"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5974"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6141"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6316"/>
        <source>FIRMWARE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2837"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4291"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4525"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4897"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5269"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5517"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5780"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5998"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6164"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6339"/>
        <source>UPDATE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2858"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4313"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4547"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4919"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5292"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5539"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5802"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6021"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6187"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6362"/>
        <source>COMPLETE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2885"/>
        <source>A new drive (?) has been found.  To set up this drive with the Kelm5, enter a user name and click OK.  No data will be lost on the drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2904"/>
        <source>User Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2914"/>
        <source>User name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2915"/>
        <source>Enter a user name for this drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="2958"/>
        <source>If you do not want to use this drive, remove the drive or click Back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3032"/>
        <source>This will export your results from the USB flash drive to a spreadsheet on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3207"/>
        <source>This will export your results from the Quillet to a spreadsheet on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3354"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3386"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8947"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8958"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8986"/>
        <source>Make a Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3364"/>
        <source>This will backup your workout data to your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3387"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Make a Backup when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3395"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3721"/>
        <source>Select the name and location for the backup file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3513"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3662"/>
        <source>Delete Workouts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3514"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Delete Workouts when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3522"/>
        <source>Delete workout data from user:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3539"/>
        <source>Workouts To Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3545"/>
        <source>Delete ALL of the user&apos;s workout data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3553"/>
        <source>Delete all workouts before:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3654"/>
        <source>This will delete workout data from a user, but will keep lifetime meters and favorite workouts. This will only remove workouts from your local Logbook.  It will not delete anything from your Online Logbook.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3668"/>
        <source>Select a date range then press Ok to delete workouts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3680"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3712"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9058"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9068"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9096"/>
        <source>Restore Data From Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3690"/>
        <source>This will restore log data from a file on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="3713"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Restore Data From Backup when clicked&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4091"/>
        <source>Connect to your computer the device you are going to use to read the Quillet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4139"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4371"/>
        <source>-- Or --</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4152"/>
        <source>Please connect a Kelm Monitor 3, Kelm Monitor 4, athena card reader, or omni key card reader to your computer.  Or click to return to previous menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4161"/>
        <source>Connect a compatible card reader into your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4209"/>
        <source>Connect a device to read the card.  This could be a Kelm Monitor 3, four, Omnikey card reader, or Athena card reader.  Or press press enter to return to previous menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4441"/>
        <source>To update firmware on your Kelm Monitor 5, please either connect the Kelm Monitor 5 to your computer, or insert a USB flash drive now.  If the USB flash drive has not been used in your monitor before, it will be set up for use with the monitor and firmware files added.  Or, click to return.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4566"/>
        <source>Thanks for connecting your Kelm5.  You currently have firmware version %1. Updates are available.  Select an option to update your firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4613"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4985"/>
        <source>Click to select general release firmware for your monitor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4614"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4986"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5583"/>
        <source>Install Release Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4634"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4728"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5006"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5082"/>
        <source>Kelm5 Rower firmware %1; Nordane firmware %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4651"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4706"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5023"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5106"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5600"/>
        <source>&lt;font color=&quot;blue&quot;&gt;What&apos;s New?&lt;/font&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4682"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5053"/>
        <source>Beta firmware is the prototype for a new firmware version before the firmware&apos;s general release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4764"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5135"/>
        <source>Click to install beta test firmware on your monitor.  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4765"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5136"/>
        <source>Install Beta Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="4938"/>
        <source>Thanks for connecting your USB flash drive.  You currently have firmware version %1. Updates are available.  Select the firmware you want to install.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5313"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;b&gt;Files installed!&lt;/b&gt; Your USB flash drive now contains %1.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5321"/>
        <source>Next steps:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5349"/>
        <source>Remove the USB flash drive from your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5370"/>
        <source>Insert the USB flash drive into the back of the Kelm5 and power up the Kelm5.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5393"/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Select &lt;b&gt;Update Now&lt;/b&gt; and follow the prompts to continue updating. The update will take several minutes. The Kelm5 will display the Main Menu when the update is complete.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5432"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6255"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9319"/>
        <source>Firmware update complete.  Click to Go back to the main menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5560"/>
        <source>Thanks for connecting your Kelm5.  You currently have firmware version %1.
There is an update available.  Select install to update your firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5594"/>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5611"/>
        <source>%1 is the current general release of Kelm5 firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5631"/>
        <source>Kelm5 connected successfully, Click to start installing %1 firmware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5632"/>
        <source>Install %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5824"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6039"/>
        <source>Update in progress, please wait up to 10 minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5825"/>
        <source>Update to %1 in progress.  Keep your Kelm5 connected to your computer until the update is complete.  The update will take several minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="5911"/>
        <source>FIrmware update in progress.  It is not recommended but you can click to cancel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6040"/>
        <source>Updating the files on your USB flash drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6207"/>
        <source>Update complete!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6217"/>
        <source>Your Kelm5 is now running %1.
You can now disconnect the Kelm5 from the computer and resume using it on your indoor rower.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6389"/>
        <source>Your %1 is running current firmware. No updates are needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6426"/>
        <source>Your Kelm Monitor is already up to date.  Press enter to return to main menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6455"/>
        <source>User Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6466"/>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6489"/>
        <source>Upload Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6504"/>
        <source>Online Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6522"/>
        <source>Click to print selected results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6523"/>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6541"/>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6580"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6666"/>
        <source>Repair, delete, backup and restore workouts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6581"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6667"/>
        <source>Repair, delete, backup and restore workouts when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6626"/>
        <source>Manage Stored
Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6685"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6769"/>
        <source>Perform monitor maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6686"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6770"/>
        <source>Perform monitor maintenance when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6731"/>
        <source>Perform Monitor
Maintenance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6788"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6873"/>
        <source>Change VxUtility program settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6789"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6874"/>
        <source>Change VxUtility program settings when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6835"/>
        <source>Velmarix Zurevid
Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6939"/>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6971"/>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6981"/>
        <source>On most monitors, all available languages are installed when the firmware is updated. On some monitors however, not all of the languages can fit in the monitor memory. Choose the language you want to ensure is included.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6989"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7261"/>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6990"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7262"/>
        <source>English</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6991"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7263"/>
        <source>Español</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6992"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7264"/>
        <source>Français</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6993"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7265"/>
        <source>Deutsch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6994"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7266"/>
        <source>Italiano</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6995"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7267"/>
        <source>Nederlands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6996"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7268"/>
        <source>Svenska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6997"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7269"/>
        <source>Suomi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6998"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7270"/>
        <source>Dansk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="6999"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7271"/>
        <source>Português</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7000"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7272"/>
        <source>Slavak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7001"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7273"/>
        <source>中国</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7002"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7274"/>
        <source>日本語</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7003"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7275"/>
        <source>한국어</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7004"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7276"/>
        <source>Russian</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7030"/>
        <source>Diagnostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7037"/>
        <source>Upload diagnostics to Velmarix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7054"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7127"/>
        <source>Advanced Diagnostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7112"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7337"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7717"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8252"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9127"/>
        <source>Go back to the maintenance and settings menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7113"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7338"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7718"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8253"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9128"/>
        <source>Go back to the maintenance and settings menu when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7153"/>
        <source>Save Application Diagnostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7159"/>
        <source>Read SPI Diag Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7165"/>
        <source>Clear SPI Binary Program Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7198"/>
        <source>Read Log Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7204"/>
        <source>Read FLASH Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7210"/>
        <source>Read Internal RAM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7216"/>
        <source>Read SPI Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7222"/>
        <source>Read SPI Log Complete Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7228"/>
        <source>Clear SPI Log Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7234"/>
        <source>Write SPI Log Complete Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7240"/>
        <source>Clear SPI Binary Complete Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7246"/>
        <source>Read SPI Binary Complete Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7255"/>
        <source>Language Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7360"/>
        <source>Select your kelm monitor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7382"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7464"/>
        <source>Maintain Kelm3 Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7383"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7465"/>
        <source>Maintain Kelm3 monitor when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7483"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7565"/>
        <source>Maintain Kelm4 Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7484"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7566"/>
        <source>Maintain Kelm4 monitor when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7584"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7666"/>
        <source>Maintain Kelm5 Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7585"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7667"/>
        <source>Maintain Kelm5 Monitor when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7801"/>
        <source>Go back to the maintain monitor menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7901"/>
        <source>Maintain Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7922"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7932"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7960"/>
        <source>Convert Monitor Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7923"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7961"/>
        <source>Convert Monitor Type when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7941"/>
        <source>Change the type of machine the monitor will be used with (Nordane, Indoor Rower Series 1, 2, 3, 4, 5 or Rorudur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7978"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7988"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8016"/>
        <source>Perform Factory Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7979"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8017"/>
        <source>Perform Factory Reset when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="7997"/>
        <source>Clears out all workout memory, custom workouts, preferences, lifetime meters, etc.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8041"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8051"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8070"/>
        <source>Fully Reload Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8042"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8071"/>
        <source>Fully Reload Firmware when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8080"/>
        <source>A full reloading of current firmware if recommended by Velmarix Tech Support.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8097"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8107"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8135"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9141"/>
        <source>Diagnose Monitor Problems</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8098"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8136"/>
        <source>Diagnose Monitor Problems when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8116"/>
        <source>Diagnose problems and upload data to Velmarix for analysis.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8160"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8170"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8221"/>
        <source>Load Optional Firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8161"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8222"/>
        <source>Load Optional Firmware when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8178"/>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8202"/>
        <source>Optional firmware is not recommended for most customers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8267"/>
        <source>Kelm connected.  Please select the machine you want to convert to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8283"/>
        <source>Convert to Series 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8284"/>
        <source>Select Series 1 when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8302"/>
        <source>Series 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8350"/>
        <source>Convert to Series 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8351"/>
        <source>Select Series 3 when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8369"/>
        <source>Series 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8416"/>
        <source>Convert to Series 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8417"/>
        <source>Select Series 5 when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8435"/>
        <source>Series 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8482"/>
        <source>Convert to Nordane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8483"/>
        <source>Select Nordane when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8501"/>
        <source>Nordane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8551"/>
        <source>Convert to Series 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8552"/>
        <source>Select Series 2 when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8570"/>
        <source>Series 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8618"/>
        <source>Convert to Series 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8619"/>
        <source>Select Series 4 when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8638"/>
        <source>Series 4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8685"/>
        <source>Convert to Rorudur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8686"/>
        <source>Select Rorudur when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8704"/>
        <source>Rorudur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8751"/>
        <source>Convert to Pedara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8752"/>
        <source>Select Pedara when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8770"/>
        <source>Pedara</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8878"/>
        <source>Manage Stored Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8891"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8902"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8930"/>
        <source>Repair Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8892"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8931"/>
        <source>Repair Data when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8911"/>
        <source>Repair errors in your log data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8948"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8987"/>
        <source>Make a Backup when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="8967"/>
        <source>Backup your log data to a file on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9003"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9013"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9041"/>
        <source>Delete Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9004"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9042"/>
        <source>Delete Results when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9022"/>
        <source>Delete workout data from a user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9059"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9097"/>
        <source>Restore Data From Backup when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9077"/>
        <source>Restore log data from a file on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9151"/>
        <source>Please note that some of your user data, equipment, and usage of this application will be sent to Velmarix&apos;s developers to diagnose problems with the Kelm Monitor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9192"/>
        <source>Describe the problem:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9264"/>
        <source>Monitor conversion complete.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9273"/>
        <source>You can now disconnect the %1 from the computer and resume using it on your %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9282"/>
        <source>Please note that if the monitor is Factory Reset or loses battery power for more than 30 seconds the monitor will return to being set for a Series 4/5.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9341"/>
        <source>Unable to convert monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9350"/>
        <source>This monitor is too old to be converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9387"/>
        <source>Monitor could not be converted.  Click to Go back to the main menu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9420"/>
        <source>Send feedback when clicked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9441"/>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9460"/>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../mainwindow/form/vxutilitymainwindow.ui" line="9461"/>
        <source>Get help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
