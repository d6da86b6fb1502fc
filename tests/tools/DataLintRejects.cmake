# Packs small data folders that each hold one content mistake and requires
# the data lint to fail with a message naming the source file, line and
# mistake; a clean folder must pass.
#
# cmake -DZPFPACK=... -DLINT=... -DWORK=... -P DataLintRejects.cmake
foreach(variable ZPFPACK LINT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "DataLintRejects.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
set(failures "")

# Packs ${dir}/data into ${dir}/pack.zpf and lints it; sets result and errors in the caller.
function(pack_and_lint dir)
  execute_process(COMMAND ${ZPFPACK} --output ${dir}/pack.zpf --root ${dir}/data
    RESULT_VARIABLE packed OUTPUT_QUIET ERROR_VARIABLE packErrors)
  if(NOT packed EQUAL 0)
    set(result "pack failed" PARENT_SCOPE)
    set(errors "${packErrors}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${LINT} ${dir}/pack.zpf --source-root ${dir}/data
    RESULT_VARIABLE linted OUTPUT_QUIET ERROR_VARIABLE lintErrors)
  set(result "${linted}" PARENT_SCOPE)
  set(errors "${lintErrors}" PARENT_SCOPE)
endfunction()

# A good script beside the bad file, so that only the mistake can fail.
function(expect_rejected label file content expected)
  set(dir ${WORK}/${label})
  file(MAKE_DIRECTORY ${dir}/data)
  file(WRITE ${dir}/data/default.cfg "exec defaultBinds.cfg\n")
  file(WRITE ${dir}/data/${file} "${content}")
  pack_and_lint(${dir})
  if(result EQUAL 0)
    set(failures "${failures}\n${label}: the lint accepted it" PARENT_SCOPE)
  elseif(NOT errors MATCHES "${expected}")
    set(failures "${failures}\n${label}: expected /${expected}/ in:\n${errors}" PARENT_SCOPE)
  endif()
endfunction()

string(REPEAT "a" 1100 longWord)
string(ASCII 255 notUtf8)

expect_rejected(SlashComment default.cfg "// the defaults\nexec defaultBinds.cfg\n"
  "data/default.cfg:1: error: console scripts have no comment syntax")
expect_rejected(HashComment gpu_low.cfg "seta r_antialiasing 0\n  # low end\n"
  "data/gpu_low.cfg:2: error: console scripts have no comment syntax")
expect_rejected(OpenQuote defaultBinds.cfg "bind w forward\nbind s \"backward\n"
  "data/defaultBinds.cfg:2: error: Command contains incomplete quote")
expect_rejected(OverLongCommand gpu_high.cfg "seta x ${longWord}\n"
  "data/gpu_high.cfg:1: error: Command string is too long")
expect_rejected(AutoexecOverrides autoexec.cfg "\nseta r_antialiasing 0\n"
  "data/autoexec.cfg:2: error: autoexec.cfg runs after the \"\\+\" command-line settings")
expect_rejected(EmptyScript gpu_safemode.cfg ""
  "data/gpu_safemode.cfg: error: empty script")
expect_rejected(TabInScript defaultBinds.cfg "bind\tw forward\n"
  "data/defaultBinds.cfg:1: error: tabs, control bytes and non-ASCII bytes")
expect_rejected(NotASample sounds/bad.wav "RIFXjunkWAVEfmt "
  "data/sounds/bad.wav: error: zoxAudioWaveOAL::Allocate: RIFF header not found in sounds/bad.wav")
expect_rejected(NoExtension README "notes"
  "data/README: error: the name has no extension")
expect_rejected(HiddenName .hidden.cfg "exec defaultBinds.cfg\n"
  "data/.hidden.cfg: error: names beginning with")
expect_rejected(CaseTwin Default.cfg "exec defaultBinds.cfg\n"
  "differs only in case from")
expect_rejected(NotUtf8 notes.txt "caf${notUtf8}\n"
  "data/notes.txt:1: error: not UTF-8 text")
expect_rejected(ControllerGuid gameControllerDB.txt "# comment\n0300abc,Pad,a:b0,platform:Linux,\n"
  "data/gameControllerDB.txt:2: error: a mapping begins with a GUID")
expect_rejected(ControllerPlatform gameControllerDB.txt "030000005e0400008e02000014010000,Pad,a:b0,\n"
  "data/gameControllerDB.txt:1: error: the mapping names no platform")
expect_rejected(ControllerField gameControllerDB.txt "030000005e0400008e02000014010000,Pad,a,platform:Linux,\n"
  "data/gameControllerDB.txt:1: error: field \"a\" is not key:value")
expect_rejected(DamagedPicture gfx/broken.png "not a picture at all"
  "data/gfx/broken.png: error: ")
expect_rejected(NotADemo demos/attract.demo "ZDMOv2 of something else"
  "data/demos/attract.demo: error: not a demo file of version 1 or 2")

# Clean data passes.
set(clean ${WORK}/Clean)
file(MAKE_DIRECTORY ${clean}/data/sub)
file(WRITE ${clean}/data/default.cfg "exec defaultBinds.cfg\nbind enter \"*menu_select\"; bind w forward\n")
file(WRITE ${clean}/data/autoexec.cfg "\n")
file(WRITE ${clean}/data/sub/notes.txt "any text, café\n")
pack_and_lint(${clean})
if(NOT result EQUAL 0)
  set(failures "${failures}\nClean: the lint rejected clean data:\n${errors}")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "data lint:${failures}")
endif()
message(STATUS "every mistake was reported")
