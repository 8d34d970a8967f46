; The Windows installer: per user by default, needing no administrator
; (/AllUsers, or the first page, for every user of the machine when the
; user is one). Made by cmake/BuildInstaller.cmake, which defines
;   VERSION     the program's version, four numbers
;   STAGE       the folder the programs are installed into for packaging
;   FILES       the File and Delete lines of what STAGE holds
;   SIZE_KB     what STAGE holds, in KiB
;   ICON        the program's icon
;   OUTFILE     the installer to write
;   SIGN        (optional) the command that signs the file named %1
; Command line: /S silent, /AllUsers or /CurrentUser, /AddToPath, /D=folder.
Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define NAME "字桥"
!define PROGRAM ziqiao
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PROGRAM}"
!define USER_ENV "Environment"
!define MACHINE_ENV "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

!ifdef SIGN
  ; The uninstaller is written at install time: it is signed as it is
  ; packed, the installer once it is made.
  !uninstfinalize '${SIGN}'
  !finalize '${SIGN}'
!endif

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PROGRAM}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include WinMessages.nsh
!include nsDialogs.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\ziqiao.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

Page custom InstallModePage InstallModeLeave
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback when the user's language is none of them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"

LangString SecPrograms ${LANG_ENGLISH} "${NAME} (the window and the command line)"
LangString SecPrograms ${LANG_SIMPCHINESE} "${NAME}（窗口与命令行程序）"
LangString SecPrograms ${LANG_TRADCHINESE} "${NAME}（視窗與命令列程式）"
LangString SecPath ${LANG_ENGLISH} "Put ziqiao-cli.exe on the PATH"
LangString SecPath ${LANG_SIMPCHINESE} "将 ziqiao-cli.exe 加入 PATH"
LangString SecPath ${LANG_TRADCHINESE} "將 ziqiao-cli.exe 加入 PATH"
LangString SecOpenWith ${LANG_ENGLISH} "Open .txt files with ${NAME}"
LangString SecOpenWith ${LANG_SIMPCHINESE} "用${NAME}打开 .txt 文件"
LangString SecOpenWith ${LANG_TRADCHINESE} "用${NAME}開啟 .txt 檔案"
LangString ModeTitle ${LANG_ENGLISH} "For whom"
LangString ModeTitle ${LANG_SIMPCHINESE} "为谁安装"
LangString ModeTitle ${LANG_TRADCHINESE} "為誰安裝"
LangString ModeText ${LANG_ENGLISH} "Install ${NAME} for you alone, or for every user of this computer."
LangString ModeText ${LANG_SIMPCHINESE} "只为您自己安装${NAME}，还是为这台电脑的所有用户安装。"
LangString ModeText ${LANG_TRADCHINESE} "只為您自己安裝${NAME}，還是為這台電腦的所有使用者安裝。"
LangString ModeCurrentUser ${LANG_ENGLISH} "For me only (no administrator needed)"
LangString ModeCurrentUser ${LANG_SIMPCHINESE} "只为我安装（无需管理员权限）"
LangString ModeCurrentUser ${LANG_TRADCHINESE} "只為我安裝（無需管理員權限）"
LangString ModeAllUsers ${LANG_ENGLISH} "For everyone who uses this computer"
LangString ModeAllUsers ${LANG_SIMPCHINESE} "为使用这台电脑的所有人安装"
LangString ModeAllUsers ${LANG_TRADCHINESE} "為使用這台電腦的所有人安裝"
LangString PathTooLong ${LANG_ENGLISH} "The PATH is too long to be changed safely: it is left as it is."
LangString PathTooLong ${LANG_SIMPCHINESE} "PATH 太长，无法安全修改：保持原样。"
LangString PathTooLong ${LANG_TRADCHINESE} "PATH 太長，無法安全修改：保持原樣。"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${NAME} ${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PROGRAM}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT"

!define /math NSIS_MAX_STRLEN_LESS_ONE ${NSIS_MAX_STRLEN} - 1

Var PathRoot  ; the hive of the PATH that is changed: HKCU or HKLM
Var PathKey

; $R0 a PATH, $R1 an entry: $R2 the PATH without the first element equal to
; the entry (case aside, as Windows compares names), $R3 1 when there was
; one. The elements are joined again as they were, empty ones too, so that
; taking off what was appended gives back the very text.
!macro PATH_WITHOUT UN
Function ${UN}PathWithout
  Push $4
  Push $5
  Push $6
  Push $7
  StrCpy $R2 ""
  StrCpy $R3 0
  StrCpy $4 $R0
  StrCpy $7 0  ; no element kept yet
  ${Do}
    StrCpy $5 0
    ${Do}
      StrCpy $6 $4 1 $5
      ${IfThen} $6 == "" ${|} ${ExitDo} ${|}
      ${IfThen} $6 == ";" ${|} ${ExitDo} ${|}
      IntOp $5 $5 + 1
    ${Loop}
    StrCpy $6 $4 $5
    ${If} $R3 == 0
    ${AndIf} $6 == $R1
      StrCpy $R3 1
    ${ElseIf} $7 == 0
      StrCpy $R2 $6
      StrCpy $7 1
    ${Else}
      StrCpy $R2 "$R2;$6"
    ${EndIf}
    StrCpy $6 $4 1 $5
    ${IfThen} $6 == "" ${|} ${ExitDo} ${|}
    IntOp $5 $5 + 1
    StrCpy $4 $4 "" $5
  ${Loop}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
FunctionEnd
!macroend
!insertmacro PATH_WITHOUT ""
!insertmacro PATH_WITHOUT "un."

; The PATH of this mode and its type, read as it is stored (unexpanded):
; $R0 the text, $R4 the type (0 when there is none), $R8 1 when NSIS's
; strings hold it whole (or there is none), else 0: a PATH read cut short
; would be written back cut short.
!macro READ_PATH UN
Function ${UN}ReadPath
  ${If} $PathRoot == HKLM
    StrCpy $R6 0x80000002
  ${Else}
    StrCpy $R6 0x80000001
  ${EndIf}
  ; RRF_RT_ANY | RRF_NOEXPAND
  System::Call 'advapi32::RegGetValueW(p R6, w "$PathKey", w "Path", i 0x1000ffff, *i .R4, p 0, *i 0 .R5) i .R7'
  StrCpy $R8 1
  ${If} $R7 != 0
    StrCpy $R4 0
    StrCpy $R0 ""
  ${Else}
    ; Too long for a string, ReadRegStr gives nothing and an error.
    ClearErrors
    ${If} $PathRoot == HKLM
      ReadRegStr $R0 HKLM $PathKey "Path"
    ${Else}
      ReadRegStr $R0 HKCU $PathKey "Path"
    ${EndIf}
    StrLen $R7 $R0
    IntOp $R5 $R5 / 2
    ${If} ${Errors}
    ${OrIf} $R5 >= ${NSIS_MAX_STRLEN}
    ${OrIf} $R7 >= ${NSIS_MAX_STRLEN_LESS_ONE}
      StrCpy $R8 0
    ${EndIf}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro READ_PATH ""
!insertmacro READ_PATH "un."

; Writes $R0 as the PATH, of type $R4 (REG_SZ stays so), and tells the
; running programs.
!macro WRITE_PATH UN
Function ${UN}WritePath
  ${If} $R4 == 1
    ${If} $PathRoot == HKLM
      WriteRegStr HKLM $PathKey "Path" $R0
    ${Else}
      WriteRegStr HKCU $PathKey "Path" $R0
    ${EndIf}
  ${Else}
    ${If} $PathRoot == HKLM
      WriteRegExpandStr HKLM $PathKey "Path" $R0
    ${Else}
      WriteRegExpandStr HKCU $PathKey "Path" $R0
    ${EndIf}
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
FunctionEnd
!macroend
!insertmacro WRITE_PATH ""
!insertmacro WRITE_PATH "un."

!macro CHOOSE_PATH_KEY
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $PathRoot HKLM
    StrCpy $PathKey "${MACHINE_ENV}"
  ${Else}
    StrCpy $PathRoot HKCU
    StrCpy $PathKey "${USER_ENV}"
  ${EndIf}
!macroend

Section "!$(SecPrograms)" SecPrograms
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\ziqiao.exe" "" "$INSTDIR\ziqiao.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PROGRAM}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\ziqiao.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S /$MultiUser.InstallMode'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(SecPath)" SecPath
  !insertmacro CHOOSE_PATH_KEY
  Call ReadPath
  StrCpy $R1 "$INSTDIR"
  ; And the PATH with the folder must still fit.
  StrLen $R6 $R0
  StrLen $R7 $R1
  IntOp $R6 $R6 + $R7
  ${If} $R6 >= ${NSIS_MAX_STRLEN_LESS_ONE}
    StrCpy $R8 0
  ${EndIf}
  ${If} $R8 == 0
    ; Read cut short, it would be written back cut short.
    DetailPrint "$(PathTooLong)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(PathTooLong)" /SD IDOK
  ${Else}
    Call PathWithout
    ${If} $R3 == 0
      ; Only an entry this installer added is taken off again.
      ${If} $R4 == 0
        WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "PathCreated" 1
        StrCpy $R0 "$R1"
      ${Else}
        StrCpy $R0 "$R0;$R1"
      ${EndIf}
      Call WritePath
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "PathEntry" "$R1"
    ${EndIf}
  ${EndIf}
SectionEnd

Section "$(SecOpenWith)" SecOpenWith
  ; Offered in "Open with" for .txt files; the default program stays the user's.
  WriteRegStr SHCTX "Software\Classes\Applications\ziqiao.exe" "FriendlyAppName" "${NAME}"
  WriteRegStr SHCTX "Software\Classes\Applications\ziqiao.exe\SupportedTypes" ".txt" ""
  WriteRegStr SHCTX "Software\Classes\Applications\ziqiao.exe\DefaultIcon" "" "$INSTDIR\ziqiao.exe,0"
  WriteRegStr SHCTX "Software\Classes\Applications\ziqiao.exe\shell\open\command" "" '"$INSTDIR\ziqiao.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.txt\OpenWithList\ziqiao.exe" "" ""
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "OpenWith" 1
SectionEnd

Var ModeCurrentUser
Var ModeAllUsers

; Offered only to an administrator: anyone else installs for himself.
Function InstallModePage
  ${If} $MultiUser.Privileges != "Admin"
  ${AndIf} $MultiUser.Privileges != "Power"
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "$(ModeTitle)" "$(ModeText)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 15u 20u -15u 12u "$(ModeCurrentUser)"
  Pop $ModeCurrentUser
  ${NSD_CreateRadioButton} 15u 40u -15u 12u "$(ModeAllUsers)"
  Pop $ModeAllUsers
  ${If} $MultiUser.InstallMode == AllUsers
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeCurrentUser
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function InstallModeLeave
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    Call MultiUser.InstallMode.AllUsers
  ${Else}
    Call MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

Function .onInit
  ; /D= is the folder, whatever the mode would choose.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AddToPath" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  ; What is taken away is what lies beside the uninstaller.
  StrCpy $R9 $INSTDIR
  !insertmacro MULTIUSER_UNINIT
  StrCpy $INSTDIR $R9
  ; Started from its folder without a mode: the mode whose entry names it.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${If} ${Errors}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${If} ${Errors}
      ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $R1 != $INSTDIR
      ${AndIf} $R2 == $INSTDIR
        Call un.MultiUser.InstallMode.AllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The registry before the files: the folder going is the last thing done.
  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "PathEntry"
  ${If} $R1 != ""
    !insertmacro CHOOSE_PATH_KEY
    Call un.ReadPath
    ${If} $R8 == 1
      Call un.PathWithout
      ${If} $R3 == 1
        ReadRegDWORD $R6 SHCTX "${UNINSTALL_KEY}" "PathCreated"
        ${If} $R6 == 1
        ${AndIf} $R2 == ""
          ${If} $PathRoot == HKLM
            DeleteRegValue HKLM $PathKey "Path"
          ${Else}
            DeleteRegValue HKCU $PathKey "Path"
          ${EndIf}
          SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
        ${Else}
          StrCpy $R0 $R2
          Call un.WritePath
        ${EndIf}
      ${EndIf}
    ${Else}
      DetailPrint "$(PathTooLong)"
    ${EndIf}
  ${EndIf}
  ReadRegDWORD $R1 SHCTX "${UNINSTALL_KEY}" "OpenWith"
  ${If} $R1 == 1
    DeleteRegKey SHCTX "Software\Classes\Applications\ziqiao.exe"
    DeleteRegKey /ifempty /ifnovalues SHCTX "Software\Classes\Applications"
    DeleteRegKey SHCTX "Software\Classes\.txt\OpenWithList\ziqiao.exe"
    DeleteRegKey /ifempty /ifnovalues SHCTX "Software\Classes\.txt\OpenWithList"
    DeleteRegKey /ifempty /ifnovalues SHCTX "Software\Classes\.txt"
  ${EndIf}
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  Delete "$SMPROGRAMS\${NAME}.lnk"
  !include "${FILES}.uninstall"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
