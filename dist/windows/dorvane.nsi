; The Windows installer of Dorvane, made on Linux with makensis (Debian's nsis package) from a
; Windows build folder; scripts/windows-build.sh runs:
;   makensis -DVERSION=1.0.0 -DBUILD=build-windows -DOUTFILE=dorvane-1.0.0-setup.exe
;            [-DZONEINFO=<libical's zoneinfo folder>] dist/windows/dorvane.nsi
;
; A per-user installation into the user's own programs folder: no administrator is asked for.
; The program, its language files, Qt's catalogues, the holiday sets and the time zones go
; into one folder; a Start-menu entry and an entry in the installed programs (with its
; uninstaller) are made, and on the choices page two ways to keep the calendar current, both
; off unless chosen: a refresh at each log-on (the user's Run key) and one every day after
; midnight (a scheduled task of the user's, run as soon as it can when the computer was asleep
; or off at midnight).
;
; Silent, for those who deploy it:
;   dorvane-setup.exe /S [/LOGON] [/DAILY] [/D=folder]    (/D last, without quotes)
;   uninstall.exe /S
; The uninstaller removes what the installer made and leaves the user's settings (the registry
; key "Control Panel\Desktop") and pictures, the generated wallpaper included.

Unicode true
Target amd64-unicode
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!ifndef VERSION | BUILD | OUTFILE
!error "Define VERSION, BUILD and OUTFILE (see the head of this file)"
!endif

!define PRODUCT "Dorvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Dorvane"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define TASK "Dorvane daily refresh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Dorvane"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "LegalCopyright" ""

!define MUI_ICON "${BUILD}/dist/windows/dorvane.ico"
!define MUI_UNICON "${BUILD}/dist/windows/dorvane.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\dorvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Dorvane"

!insertmacro MUI_PAGE_DIRECTORY
Page custom RefreshPage RefreshPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var LogonRefresh ; 1 when chosen
Var DailyRefresh
Var LogonBox
Var DailyBox

Function .onInit
    SetShellVarContext current
    StrCpy $LogonRefresh 0
    StrCpy $DailyRefresh 0
    ; A silent installation takes its choices from the command line.
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/LOGON" $R1
    ${IfNot} ${Errors}
        StrCpy $LogonRefresh 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 "/DAILY" $R1
    ${IfNot} ${Errors}
        StrCpy $DailyRefresh 1
    ${EndIf}
FunctionEnd

Function RefreshPage
    !insertmacro MUI_HEADER_TEXT "Keeping the calendar current" \
        "Dorvane can draw the calendar anew without being opened."
    nsDialogs::Create 1018
    Pop $0
    ${If} $0 == error
        Abort
    ${EndIf}
    ; Lines of their own: Wine wraps a long line past the page's edge.
    ${NSD_CreateLabel} 0 0 100% 30u "The wallpaper shows today's date as it was when it was \
        last drawn.$\r$\nChoose when Windows should refresh it.$\r$\nBoth can be changed \
        later by installing again."
    Pop $0
    ${NSD_CreateCheckbox} 0 36u 100% 12u "&Refresh the calendar at each log-on"
    Pop $LogonBox
    ${NSD_SetState} $LogonBox $LogonRefresh
    ${NSD_CreateCheckbox} 0 52u 100% 12u "Refresh the calendar &every day after midnight"
    Pop $DailyBox
    ${NSD_SetState} $DailyBox $DailyRefresh
    nsDialogs::Show
FunctionEnd

Function RefreshPageLeave
    ${NSD_GetState} $LogonBox $LogonRefresh
    ${NSD_GetState} $DailyBox $DailyRefresh
FunctionEnd

; The daily task: a minute after midnight, and as soon as the computer can when it was asleep or
; off then (StartWhenAvailable); only while the user is logged on, as the user.
Function WriteDailyTask
    FileOpen $0 "$PLUGINSDIR\dorvane-task.xml" w
    ; One line a call: an NSIS string holds 1024 characters.
    FileWriteUTF16LE /BOM $0 '<?xml version="1.0" encoding="UTF-16"?>$\r$\n'
    FileWriteUTF16LE $0 '<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">$\r$\n'
    FileWriteUTF16LE $0 '<RegistrationInfo><Description>Draws the calendar on the desktop wallpaper anew</Description></RegistrationInfo>$\r$\n'
    FileWriteUTF16LE $0 '<Triggers><CalendarTrigger><StartBoundary>2000-01-01T00:01:00</StartBoundary><Enabled>true</Enabled><ScheduleByDay><DaysInterval>1</DaysInterval></ScheduleByDay></CalendarTrigger></Triggers>$\r$\n'
    FileWriteUTF16LE $0 '<Principals><Principal id="Author"><LogonType>InteractiveToken</LogonType><RunLevel>LeastPrivilege</RunLevel></Principal></Principals>$\r$\n'
    FileWriteUTF16LE $0 '<Settings><StartWhenAvailable>true</StartWhenAvailable><DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries><StopIfGoingOnBatteries>false</StopIfGoingOnBatteries><MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy><ExecutionTimeLimit>PT10M</ExecutionTimeLimit><Enabled>true</Enabled></Settings>$\r$\n'
    FileWriteUTF16LE $0 '<Actions Context="Author"><Exec><Command>"$INSTDIR\dorvane.exe"</Command><Arguments>/g</Arguments></Exec></Actions>$\r$\n'
    FileWriteUTF16LE $0 '</Task>$\r$\n'
    FileClose $0
FunctionEnd

Section "Dorvane"
    SetOutPath "$INSTDIR"
    File "${BUILD}/dorvane.exe"
    File "${BUILD}/*.lng"
    SetOutPath "$INSTDIR\translations"
    File "${BUILD}/translations/*.qm"
    SetOutPath "$INSTDIR\holidays"
    File "${BUILD}/holidays/*.txt"
!ifdef ZONEINFO
    SetOutPath "$INSTDIR\zoneinfo"
    File /r "${ZONEINFO}/*"
!endif
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortCut "$SMPROGRAMS\Dorvane.lnk" "$INSTDIR\dorvane.exe" "" "$INSTDIR\dorvane.exe" 0 \
        SW_SHOWNORMAL "" "Keep a three-month calendar on your desktop wallpaper"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dorvane.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    ; An installation over an earlier one leaves exactly the ways now chosen.
    ${If} $LogonRefresh == ${BST_CHECKED}
        WriteRegStr HKCU "${RUN_KEY}" "Dorvane" '"$INSTDIR\dorvane.exe" /g'
    ${Else}
        DeleteRegValue HKCU "${RUN_KEY}" "Dorvane"
    ${EndIf}
    ${If} $DailyRefresh == ${BST_CHECKED}
        InitPluginsDir
        Call WriteDailyTask
        nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /F /TN "${TASK}" /XML "$PLUGINSDIR\dorvane-task.xml"'
        Pop $0
        ${If} $0 != 0
            DetailPrint "The daily refresh could not be scheduled (schtasks: $0)."
            SetErrorLevel 2
        ${EndIf}
    ${Else}
        nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /F /TN "${TASK}"'
        Pop $0
    ${EndIf}
SectionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

; What the installer made, and nothing else: the settings, the user's pictures and the generated
; wallpaper (which the desktop may still show) stay, and with them the folder that holds them.
Section "Uninstall"
    nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /F /TN "${TASK}"'
    Pop $0
    DeleteRegValue HKCU "${RUN_KEY}" "Dorvane"
    Delete "$SMPROGRAMS\Dorvane.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"

    Delete "$INSTDIR\dorvane.exe"
    Delete "$INSTDIR\*.lng"
    RMDir /r "$INSTDIR\translations"
    RMDir /r "$INSTDIR\holidays"
    RMDir /r "$INSTDIR\zoneinfo"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
