; The Windows setup of Tarvik, made by scripts/package-windows with NSIS (makensis):
;   makensis -DVERSION=X.Y.Z -DFILES=DIR -DOUTFILE=SETUP.EXE tarvik.nsi
; DIR holds what is installed: tarvik.exe and manual.txt.
;
; It installs for every user into Program Files\Tarvik, or for the user alone into the user's
; folder of programs (%LOCALAPPDATA%\Programs\Tarvik): the choice is asked, or given as
; /AllUsers or /CurrentUser. /S installs silently, /PATH puts the command line on PATH then.
; The uninstaller removes what the setup made and nothing else: the trees (in
; %LOCALAPPDATA%\Tarvik) and the settings stay.

; A 64-bit setup for the 64-bit program: it sees Program Files and the registry as the program
; does, without the views of 32-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "Tarvik"
!define PUBLISHER "Wendlemar"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik"
!define UNINSTALLER "uninstall.exe"
; The longest PATH that is changed: NSIS holds at most 1024 characters in a string, and cannot
; read a longer one at all.
!define MOST_PATH_LENGTH 1000

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; The uninstaller finds the mode of the installation by where its entry is.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"

!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The key of the environment that PATH lives in: the machine's or the user's.
Var EnvironmentRoot
Var EnvironmentKey

!macro ChooseEnvironment
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $EnvironmentRoot "HKLM"
    StrCpy $EnvironmentKey "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
  ${Else}
    StrCpy $EnvironmentRoot "HKCU"
    StrCpy $EnvironmentKey "Environment"
  ${EndIf}
!macroend

; Reads PATH of the chosen environment into $0; a missing PATH reads as "". $1 is "unreadable"
; where a PATH stands that is not to be changed here: one longer than MOST_PATH_LENGTH, or one
; that NSIS cannot read at all (longer than its strings, or no text), which it reads as nothing,
; as if there were none: only the names of the values then tell that one stands there.
!macro ReadPath
  StrCpy $1 ""
  ClearErrors
  ${If} $EnvironmentRoot == "HKLM"
    ReadRegStr $0 HKLM $EnvironmentKey "Path"
  ${Else}
    ReadRegStr $0 HKCU $EnvironmentKey "Path"
  ${EndIf}
  ${If} ${Errors}
    StrCpy $0 ""
    StrCpy $2 0
    ${Do}
      ${If} $EnvironmentRoot == "HKLM"
        EnumRegValue $3 HKLM $EnvironmentKey $2
      ${Else}
        EnumRegValue $3 HKCU $EnvironmentKey $2
      ${EndIf}
      ${IfThen} $3 == "Path" ${|} StrCpy $1 "unreadable" ${|}
      IntOp $2 $2 + 1
    ${LoopUntil} $3 == ""
  ${EndIf}
  StrLen $2 $0
  ${IfThen} $2 > ${MOST_PATH_LENGTH} ${|} StrCpy $1 "unreadable" ${|}
!macroend

; Writes $0 as PATH of the chosen environment, keeping the %VARIABLES% in it, and tells the
; running programs.
!macro WritePath
  ${If} $EnvironmentRoot == "HKLM"
    WriteRegExpandStr HKLM $EnvironmentKey "Path" $0
  ${Else}
    WriteRegExpandStr HKCU $EnvironmentKey "Path" $0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Removes PATH of the chosen environment, which held nothing but the program's folder.
!macro RemovePath
  ${If} $EnvironmentRoot == "HKLM"
    DeleteRegValue HKLM $EnvironmentKey "Path"
  ${Else}
    DeleteRegValue HKCU $EnvironmentKey "Path"
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

Section "Tarvik" SectionProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${FILES}\tarvik.exe"
  File "${FILES}\manual.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The window; a command prompt in the program's folder for the command line; the manual.
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\tarvik.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} command line.lnk" "$SYSDIR\cmd.exe" \
    '/K "tarvik.exe --help"' "$INSTDIR\tarvik.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} manual.lnk" "$INSTDIR\manual.txt"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvik.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Add to PATH" SectionPath
  !insertmacro ChooseEnvironment
  !insertmacro ReadPath
  ${If} $1 == "unreadable"
    MessageBox MB_OK|MB_ICONINFORMATION \
      "PATH is too long to be changed by this setup: add $INSTDIR to it yourself." /SD IDOK
    DetailPrint "PATH is too long to be changed here: add $INSTDIR to it yourself"
    Return
  ${EndIf}
  ; The folder may be on PATH already, alone or among others (compared without regard to case).
  ${If} $0 == "$INSTDIR"
    Return
  ${EndIf}
  ${WordFind} "$0" ";" "E/$INSTDIR" $1
  ${IfNot} ${Errors}
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  !insertmacro WritePath
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AddedToPath" 1
SectionEnd

LangString DESC_SectionProgram ${LANG_ENGLISH} "The window and command line tarvik.exe and its manual."
LangString DESC_SectionPath ${LANG_ENGLISH} \
  "Puts the program's folder on PATH, so that a command prompt runs tarvik from any folder."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} $(DESC_SectionProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} $(DESC_SectionPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $2 SHCTX "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $2 == 1
    !insertmacro ChooseEnvironment
    !insertmacro ReadPath
    ${If} $1 != "unreadable"
      ; Between a separator before and after, only the whole folder is taken out, never the
      ; beginning of a longer one; the two added separators go again.
      ${un.WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $0
      StrCpy $0 $0 "" 1
      StrCpy $0 $0 -1
      ${If} $0 == ""
        !insertmacro RemovePath
      ${Else}
        !insertmacro WritePath
      ${EndIf}
    ${Else}
      DetailPrint "PATH is too long to be changed here: take $INSTDIR out of it yourself"
    ${EndIf}
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} command line.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} manual.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$INSTDIR\tarvik.exe"
  Delete "$INSTDIR\manual.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only an empty folder goes: whatever else the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
