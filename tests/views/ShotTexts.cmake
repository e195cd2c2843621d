# Runs tessivo-shot on a fresh demo root: a search typed on the High risk page shows in the text list, the
# Extensions page shows the grouping asked for, a fully trusted app shows in the advanced settings and trusted apps on the Trusted page, and an
# unknown sheet name or grouping, or an app that cannot be trusted, is refused.
# Variables: MAKE_DEMO_ROOT, SHOT, WORK_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${MAKE_DEMO_ROOT} --anchor-file ${WORK_DIR}/anchor ${WORK_DIR}/root
    RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "the demo root was not made (${made})")
endif()
file(READ ${WORK_DIR}/anchor anchor)
string(STRIP "${anchor}" anchor)
set(common --system-root ${WORK_DIR}/root --home /Users/demo --code-signing-anchors ${anchor})

execute_process(COMMAND ${SHOT} ${common} --page highRisk --mode focused --search cam
        --texts ${WORK_DIR}/texts.txt --out ${WORK_DIR}/shot.png
    RESULT_VARIABLE shot ERROR_VARIABLE errors)
if(NOT shot EQUAL 0)
    message(FATAL_ERROR "tessivo-shot failed (${shot}): ${errors}")
endif()
file(STRINGS ${WORK_DIR}/texts.txt lines ENCODING UTF-8)
foreach(expected "Back" "cam" "Search | cam")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "the text list lacks the line \"${expected}\":\n${lines}")
    endif()
endforeach()
if(NOT EXISTS ${WORK_DIR}/shot.png)
    message(FATAL_ERROR "no PNG was written")
endif()

execute_process(COMMAND ${SHOT} ${common} --page extensions --mode full --extension-grouping "By App"
        --texts ${WORK_DIR}/extensions.txt
    RESULT_VARIABLE shot ERROR_VARIABLE errors)
if(NOT shot EQUAL 0)
    message(FATAL_ERROR "tessivo-shot failed on the Extensions page (${shot}): ${errors}")
endif()
file(STRINGS ${WORK_DIR}/extensions.txt lines ENCODING UTF-8)
foreach(expected "By App" "macOS" "1 EXTENSION")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "the Extensions page grouped by app lacks the line \"${expected}\":\n${lines}")
    endif()
endforeach()
execute_process(COMMAND ${SHOT} ${common} --extension-grouping "By Kind" --texts ${WORK_DIR}/refused.txt
    RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
if(refused EQUAL 0 OR EXISTS ${WORK_DIR}/refused.txt)
    message(FATAL_ERROR "an unknown extension grouping was not refused")
endif()

execute_process(COMMAND ${SHOT} ${common} --page settings --mode focused --sheet advanced
        --fully-trust com.meetly.desktop --texts ${WORK_DIR}/advanced.txt
    RESULT_VARIABLE shot ERROR_VARIABLE errors)
if(NOT shot EQUAL 0)
    message(FATAL_ERROR "tessivo-shot failed on the advanced settings (${shot}): ${errors}")
endif()
file(STRINGS ${WORK_DIR}/advanced.txt lines ENCODING UTF-8)
foreach(expected "Fully trusted apps" "Meetly" "com.meetly.desktop" "Meetly | com.meetly.desktop")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "the advanced settings lack the line \"${expected}\":\n${lines}")
    endif()
endforeach()
execute_process(COMMAND ${SHOT} ${common} --page trusted --mode full --trust com.parleyhq.mac
        --fully-trust com.meetly.desktop --texts ${WORK_DIR}/trusted.txt
    RESULT_VARIABLE shot ERROR_VARIABLE errors)
if(NOT shot EQUAL 0)
    message(FATAL_ERROR "tessivo-shot failed on the Trusted page (${shot}): ${errors}")
endif()
file(STRINGS ${WORK_DIR}/trusted.txt lines ENCODING UTF-8)
foreach(expected "Apps you trust with their current permissions" "2" "Meetly" "Parley" "Fully trusted")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "the Trusted page lacks the line \"${expected}\":\n${lines}")
    endif()
endforeach()
execute_process(COMMAND ${SHOT} ${common} --trust com.example.unknown --texts ${WORK_DIR}/refused.txt
    RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
if(refused EQUAL 0 OR EXISTS ${WORK_DIR}/refused.txt)
    message(FATAL_ERROR "trusting an app without a granted permission was not refused")
endif()

execute_process(COMMAND ${SHOT} ${common} --sheet nothing --texts ${WORK_DIR}/refused.txt
    RESULT_VARIABLE refused OUTPUT_QUIET ERROR_QUIET)
if(refused EQUAL 0 OR EXISTS ${WORK_DIR}/refused.txt)
    message(FATAL_ERROR "an unknown sheet name was not refused")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
