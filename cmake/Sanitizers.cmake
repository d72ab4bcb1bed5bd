# VORNELLE_SANITIZE=address,undefined or thread: instruments every target, JUCE included.
set(VORNELLE_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined | thread | empty")
if(VORNELLE_SANITIZE)
    add_compile_options(-fsanitize=${VORNELLE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${VORNELLE_SANITIZE})
endif()
