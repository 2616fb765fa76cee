#version 150
// The level's shader. Attribute locations are bound by the application before linking:
// position 0, normal 1, texc 2.

in vec3 position;
in vec3 normal;
in vec2 texc;

uniform mat4 model;
uniform mat4 view;
uniform mat4 mvp;

out vec3 eye_normal;
out vec3 eye_position;
out vec2 uv;

void main()
{
    mat4 model_view = view * model;
    eye_position = (model_view * vec4(position, 1.0)).xyz;
    // The editor scales actors unevenly; the normal is renormalised per fragment, which is close
    // enough for a headlight and saves an inverse per vertex.
    eye_normal = mat3(model_view) * normal;
    uv = texc;
    gl_Position = mvp * vec4(position, 1.0);
}
