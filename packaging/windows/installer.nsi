; Per-user installer of the Corvane launcher, built with makensis:
;   makensis -DSOURCE_EXE=<corvane.exe> -DLOADER_DLL=<WebView2Loader.dll> -DOUTFILE=<setup.exe>
;            [-DVERSION=0.4.0] installer.nsi
;
; Command line (the launcher's self-update relies on these):
;   /S        silent: no window at all (NSIS's own switch)
;   /P        passive: progress only, no questions
;   /R        start the launcher again when done
;   /UPDATE   update the existing installation in its folder
;   /ARGS …   everything after /ARGS is passed to the restarted launcher
; Installing registers the corvane:// URL scheme for the user, so Windows starts
; the launcher with the URL as its only argument, and an uninstall entry.
; The launcher's window needs the Microsoft Edge WebView2 Runtime, which is not
; part of this installer: when the registry shows none, the user is told
; before anything is installed (attended installs only; /S, /P and /UPDATE go on).

; The launcher is a 64-bit program, so the installer is one too.
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "StrFunc.nsh"
${StrStr}

!ifndef VERSION
  !define VERSION "0.4.0"
!endif
!ifndef SOURCE_EXE
  !error "Pass -DSOURCE_EXE=<path of corvane.exe>"
!endif
!ifndef LOADER_DLL
  !error "Pass -DLOADER_DLL=<path of WebView2Loader.dll>"
!endif
!ifndef OUTFILE
  !define OUTFILE "Corvane-${VERSION}-setup.exe"
!endif

!define PRODUCT "Corvane"
!define PUBLISHER "corvane"
!define EXE "corvane.exe"
!define SCHEME "corvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"
!define SCHEME_KEY "Software\Classes\${SCHEME}"
; Where Microsoft documents that an installed WebView2 Runtime leaves its
; version ("pv"): machine-wide (64-bit Windows keeps it in the 32-bit view),
; or per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_URL "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "corvane"

Var Passive
Var Restart
Var Update
Var LaunchArgs

!define MUI_ICON "${__FILEDIR__}\..\..\icons\icon.ico"
!define MUI_UNICON "${__FILEDIR__}\..\..\icons\icon.ico"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUnattended
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${GetParameters} $0
  StrCpy $Passive 0
  StrCpy $Restart 0
  StrCpy $Update 0
  StrCpy $LaunchArgs ""
  ; Only the part before /ARGS holds the installer's own switches.
  ${StrStr} $1 "$0" "/ARGS"
  StrLen $2 "$0"
  StrLen $3 "$1"
  IntOp $2 $2 - $3
  StrCpy $4 "$0" $2
  ${If} $1 != ""
    StrCpy $LaunchArgs "$1" "" 5
    ; Drop the one space that separates /ARGS from the first argument.
    StrCpy $5 "$LaunchArgs" 1
    ${If} $5 == " "
      StrCpy $LaunchArgs "$LaunchArgs" "" 1
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} "$4" "/P" $6
  ${IfNot} ${Errors}
    StrCpy $Passive 1
  ${EndIf}
  ClearErrors
  ${GetOptions} "$4" "/R" $6
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
  ClearErrors
  ${GetOptions} "$4" "/UPDATE" $6
  ${IfNot} ${Errors}
    StrCpy $Update 1
  ${EndIf}
  ${If} $Passive == 1
    SetAutoClose true
  ${EndIf}
  Call CheckWebView2Runtime
FunctionEnd

; A version other than empty or 0.0.0.0 in one of the documented places
; means the runtime is installed.
Function CheckWebView2Runtime
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 != ""
  ${AndIf} $0 != "0.0.0.0"
    Return
  ${EndIf}
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Return
  ${EndIf}
  MessageBox MB_YESNO|MB_ICONEXCLAMATION "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nInstall it (the $\"Evergreen$\" version) from Microsoft:$\r$\n${WEBVIEW2_URL}$\r$\n$\r$\nInstall ${PRODUCT} now anyway? It will start once the runtime is installed." /SD IDYES IDYES done
  Quit
  done:
FunctionEnd

Function SkipWhenUnattended
  ${If} $Passive == 1
  ${OrIf} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  ; An update starts while the old launcher is still ending: wait for its file.
  StrCpy $7 0
  retry:
  ClearErrors
  Delete "$INSTDIR\${EXE}"
  ${If} ${Errors}
  ${AndIf} $7 < 40
    IntOp $7 $7 + 1
    Sleep 250
    Goto retry
  ${EndIf}
  File "/oname=${EXE}" "${SOURCE_EXE}"
  ; The launcher loads the WebView2 loader from its own folder.
  File "/oname=WebView2Loader.dll" "${LOADER_DLL}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The URL scheme: Windows starts "<launcher>" "<url>", nothing more.
  WriteRegStr HKCU "${SCHEME_KEY}" "" "URL:${PRODUCT}"
  WriteRegStr HKCU "${SCHEME_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${SCHEME_KEY}\DefaultIcon" "" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${SCHEME_KEY}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${EXE}",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $Update == 0
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}"
  ${EndIf}
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    ${If} $LaunchArgs == ""
      Exec '"$INSTDIR\${EXE}"'
    ${Else}
      Exec '"$INSTDIR\${EXE}" $LaunchArgs'
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${SCHEME_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
