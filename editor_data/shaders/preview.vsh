#version 150
#extension GL_ARB_explicit_attrib_location : require
// The import browser's tile previews. Nothing binds attribute locations for this program, so they
// are declared here to match the vertex layout: position 0, normal 1, texc 2.

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texc;

uniform mat4 model;
uniform mat4 view;
uniform mat4 mvp;

out vec3 eye_normal;
out vec2 uv;

void main()
{
    eye_normal = mat3(view * model) * normal;
    uv = texc;
    gl_Position = mvp * vec4(position, 1.0);
}
